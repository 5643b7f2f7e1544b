#pragma once

// A channel document: a channel's address, its feed header and its items, with the item limit.
// Documents are plain values owned by one thread at a time.
//
// The model operations, `Save` and the data-file reader live in the store library; `Parse` and
// `Load` (which may download the feed) are defined by the fetch library, which callers of those
// two link.

#include <climits>
#include <string>
#include <vector>

#include "store/rss_item.h"

// The link hash: h = h * 31 + c over the bytes taken as signed 8-bit values, wrapping in 32 bits.
int LinkHash(const std::string& text);

class CRssDoc {
 public:
  CRssDoc() = default;

  // Empties the address, the header and the items; the item limit stays.
  void Clear();
  void SetMaxItems(int limit) { m_nMaxItems = limit; }
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  // The caller keeps `pos` within 0 .. count-1.
  RssItem& GetItem(int pos) { return m_items[static_cast<size_t>(pos)]; }
  const RssItem& GetItem(int pos) const { return m_items[static_cast<size_t>(pos)]; }
  int AddItem(const RssItem& item);
  // Positions outside 0 .. count-1 are ignored. Both note the change on the item
  // (m_bReadChanged), for SaveReadFlags.
  void MarkRead(int pos) { SetRead(pos, 1); }
  void SetRead(int pos, int read);
  void RemoveItem(int pos);
  void RemoveAllItems() { m_items.clear(); }
  int GetUnreadCount() const;
  // Keeps the `limit` newest items by publication time (store/item_time.h's ItemTime), in
  // their order; among items of one time those kept longest go first.
  void TrimToLimit(int limit);
  // Position -> whether the item is among those TrimToLimit(m_nMaxItems) would keep.
  std::vector<bool> ItemsWithinLimit() const;

  // Takes the header of `fresh` and merges its items (store/item_identity.h says which are the
  // same): a stored item takes the fresh text, title, link and date of itself and keeps its
  // read flag; an item not stored yet is appended, in feed order, and copied to `newItems`;
  // an item repeated inside `fresh` counts once. When new items came, only the newest up to
  // the limit stay (as TrimToLimit), and `newItems` holds only those of them that stayed.
  void Merge(const CRssDoc& fresh, RssItemArray& newItems);

  // With text: parses it into this document. Without: reads the channel's data file, or
  // downloads and parses the feed when there is none. Error text, empty on success.
  std::string Load(const std::string& url, const std::string& text, int maxItems);
  // The same, taking the text over: a large feed is then never held twice.
  std::string Load(const std::string& url, std::string&& text, int maxItems);
  // The same for text that came with the HTTP answer's Content-Type (its charset helps to read
  // a feed that names no encoding); a download of its own passes on the answer's.
  std::string Load(const std::string& url, std::string&& text, int maxItems,
                   const std::string& contentType);
  // Writes the channel's data file; one that holds these very bytes already is left untouched
  // (a read-only one still fails). Error text, empty on success.
  std::string Save() const;
  // Parses RSS 2.0, Atom 1.0 or RSS 1.0 text into this document as it stands: every item is
  // read, then the newest up to the item limit stay (as TrimToLimit). Error text, empty on
  // success.
  std::string Parse(const std::string& text);
  std::string Parse(std::string&& text);
  std::string Parse(const std::string& text, const std::string& contentType);
  std::string Parse(std::string&& text, const std::string& contentType);

  // The file steps of Load and Save on an explicit path.
  std::string ReadDataFile(const std::string& path);
  // The address and the header alone, the items left as they are.
  std::string ReadDataFileHeader(const std::string& path);
  std::string WriteDataFile(const std::string& path) const;

  std::string m_strUrl;
  RssChannelInfo m_info;
  RssItemArray m_items;  // position 0 holds the items kept longest
  int m_nMaxItems = INT_MAX;
  // The channel's encoding choice (channel_entry.h), obeyed by Parse and by Load's download;
  // empty: decided from the feed's bytes. Not stored; Clear keeps it.
  std::string m_strEncoding;
};
