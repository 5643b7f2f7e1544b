#pragma once

// One feed item, a feed's channel header, and the item array. All texts are code-page text
// (platform/text.h). The slot order of the texts is also their order in the data file.

#include <string>
#include <vector>

struct RssItem {
  std::string m_strAuthor;
  std::string m_strCategory;
  std::string m_strDescription;
  std::string m_strLink;  // the item's identity
  std::string m_strComments;
  std::string m_strPubDate;  // as the feed wrote it, or the time of parsing
  std::string m_strSubject;
  std::string m_strTitle;
  int m_bRead = 0;      // 0 unread, 1 read
  int m_nLinkHash = 0;  // LinkHash(m_strLink) when the link was read from the feed
  // The link as earlier versions read it, which dropped every bare '&' (a data file may hold
  // it so), when that differs from m_strLink; else empty. Not stored.
  std::string m_strLegacyLink;
  // Set when the window changed m_bRead since it read the document; its saves write only such
  // flags, so a flag changed elsewhere meanwhile is never turned back. Not stored.
  bool m_bReadChanged = false;

  static constexpr int kTextCount = 8;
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
