#pragma once

// OPML 2.0 subscription lists, to and from the channel tree, with no Qt.
//
//   <opml version="2.0">
//     <head><title>砾舟RSS阅读器</title></head>
//     <body>
//       <outline text="科技" title="科技">                       a group; its children in order
//         <outline type="rss" text="新闻" title="新闻" xmlUrl="http://example.com/rss"/>
//       </outline>
//     </body>
//   </opml>
//
// Import: an outline with an xmlUrl is a channel (named by text, else title, else its address,
// made the http(s) address as feed_address.h does; one of another scheme, file:// or ftp://, is
// skipped and counted);
// one without xmlUrl, url or the type of either is a group, merged into a group of the same name at
// the same place when there is one. Channels outside every group go into "我的收藏夹". A channel
// whose address the tree (or the file, earlier) holds already is skipped and counted. Another
// reader's search folders and news bins (Liferea's type="vfolder", "rule" and "newsbin"
// outlines) hold no feed: they are skipped with what they hold, and counted. Nothing is
// downloaded. A file in UTF-8 is read as UTF-8; any other is taken to be in the code page.
//
// An address with credentials keeps them in the record, for the caller to move out
// (credentials_move.h). Export: a channel's web page (the feed's own link, from its data file)
// is its htmlUrl; an address is written without credentials.

#include <map>
#include <string>

#include "store/channel_tree.h"

struct OpmlImportResult {
  std::string error;  // code page; empty on success, and then the tree holds the new nodes
  int channelsAdded = 0;
  int duplicatesSkipped = 0;
  int groupsAdded = 0;
  int foldersSkipped = 0;  // search folders and news bins
  int schemesSkipped = 0;  // outlines whose address is no http(s) address
};

// Adds the channels of the OPML text to `tree`, each with interval `ttu` and item limit
// `maxSave` (the settings' TTU and MaxSave). On error the tree is as it was.
OpmlImportResult ImportOpml(const std::string& text, ChannelTree& tree, int ttu, int maxSave);
// The same, reading the file at `path`.
OpmlImportResult ImportOpmlFile(const std::string& path, ChannelTree& tree, int ttu, int maxSave);

// Channel address -> its web page (code page).
using ChannelWebPages = std::map<std::string, std::string>;

// The web pages the channels' data files name (the feed's channel link), for those that have
// one; only each file's header is read.
ChannelWebPages ReadChannelWebPages(const ChannelEntries& entries);

// The tree as OPML 2.0 text (UTF-8), groups nested, channels of deleted records left out, with
// each channel's web page from `pages` as its htmlUrl.
std::string ExportOpml(const ChannelTree& tree, const ChannelWebPages& pages = {});

// The group top-level channels are imported into.
const std::string& OpmlDefaultGroupName();
