#pragma once

// One feed item, a feed's channel header, and the item array. All texts are code-page text
// (platform/text.h). The slot order of the texts is also their order in the data file.

#include <cstdint>
#include <string>
#include <vector>

// A file the item links to for download (a podcast's episode, a picture set).
struct RssEnclosure {
  std::string strUrl;
  std::string strType;  // a MIME type as the feed gave it; may be empty
  int64_t nLength = 0;  // in bytes; 0 when the feed did not say
  bool operator==(const RssEnclosure& other) const {
    return strUrl == other.strUrl && strType == other.strType && nLength == other.nLength;
  }
};

struct RssItem {
  std::string m_strAuthor;
  std::string m_strCategory;
  std::string m_strDescription;
  std::string m_strLink;
  std::string m_strComments;
  std::string m_strPubDate;  // as the feed wrote it, or the time of parsing
  std::string m_strSubject;
  std::string m_strTitle;
  int m_bRead = 0;      // 0 unread, 1 read
  int m_nLinkHash = 0;  // LinkHash(m_strLink) when the link was read from the feed

  // Kept in the data file's extension block (data_file.cpp), not in the ten fields above.
  std::string m_strGuid;   // the feed's guid (RSS), id (Atom) or rdf:about; empty when none
  int64_t m_tFetched = 0;  // when the item was first fetched, seconds since 1970 UTC; 0 unknown
  std::vector<RssEnclosure> m_enclosures;
  std::string m_strThumbnail;  // media:thumbnail's address
  std::string m_strBase;       // the address relative references in the text start from, when
                               // the feed set one (xml:base); else the channel's address holds

  // Not stored. The keys (item_identity.h) under which earlier versions of this program would
  // have stored this item, when they differ from its own: they read links unresolved, and
  // earlier still dropped every bare '&'; the merge finds such stored items by them.
  std::vector<std::string> m_legacyKeys;
  bool m_bUndated = false;  // the feed gave no date: m_strPubDate is the time of parsing
  // Set when the window changed m_bRead since it read the document; its saves write only such
  // flags, so a flag changed elsewhere meanwhile is never turned back. Not stored.
  bool m_bReadChanged = false;

  static constexpr int kTextCount = 8;
  static constexpr int kPubDateSlot = 5;
  static constexpr int kTitleSlot = 7;
  // The text in slot 0 .. 7, in the order above.
  std::string& Text(int slot);
  const std::string& Text(int slot) const;
};

struct RssChannelInfo {
  std::string m_strTitle;
  std::string m_strLink;
  std::string m_strDescription;
  std::string m_strCopyright;
  std::string m_strReserved;  // no feed element fills it; kept for the file layout
  std::string m_strGenerator;
  std::string m_strWebMaster;  // also written by the channel's <category>
  std::string m_strLanguage;
  std::string m_strLastBuildDate;
  std::string m_strTtl;
  std::string m_strImageTitle;
  std::string m_strImageLink;
  std::string m_strImageUrl;
  std::string m_strImageDescription;
  std::string m_strImageWidth;
  std::string m_strImageHeight;

  static constexpr int kSlotCount = 16;
  // The text in slot 0 .. 15, in the order above.
  std::string& Slot(int slot);
  const std::string& Slot(int slot) const;
};

using RssItemArray = std::vector<RssItem>;
