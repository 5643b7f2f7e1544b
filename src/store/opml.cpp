/*
 * Converts between OPML text and the channel tree. On import the text is brought to UTF-8, checked
 * for depth, parsed and walked by Importer, which fills a copy of the tree that replaces the
 * caller's only at the end. On export WriteNodes walks the tree and looks up each channel's record
 * and web page. Texts are in the code page inside the tree and in UTF-8 inside OPML, so each name
 * and address is converted on its way in or out.
 */
#include "opml.h"

#include <set>

#include <tinyxml.h>

#include "platform/code_page.h"
#include "platform/file_read.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/data_file_name.h"
#include "store/feed_address.h"
#include "store/rss_doc.h"
#include "store/store_texts.h"
#include "store/xml_escape.h"
#include "store/xml_nesting.h"

namespace {

constexpr size_t kPadding = 16;  // see the feed parser: TinyXML may step past the end

const std::string& NotOpml() {
  static const std::string text = Utf8ToAnsi("不是有效的OPML文件。", true);
  return text;
}

// An empty attribute counts as missing, so text="" falls through to the title and xmlUrl="" does
// not make a channel.
const char* AttributeOf(const TiXmlElement& e, const char* name) {
  const char* value = e.Attribute(name);
  return value && *value ? value : nullptr;
}

// An outline with neither address nor a type of an address (a feed without xmlUrl, a link).
bool IsGroup(const TiXmlElement& e) {
  if (AttributeOf(e, "url")) return false;
  const char* type = AttributeOf(e, "type");
  return !type || !(EqualsNoCase(type, "rss") || EqualsNoCase(type, "link") ||
                    EqualsNoCase(type, "include"));
}

// A search folder, one of its rules, or a news bin: another reader's own, holding no feed.
bool IsFolderOfAnotherReader(const TiXmlElement& e) {
  const char* type = AttributeOf(e, "type");
  return type && (EqualsNoCase(type, "vfolder") || EqualsNoCase(type, "rule") ||
                  EqualsNoCase(type, "newsbin"));
}

// What one pass over the outlines adds: into a copy of the tree, so a failure changes nothing.
class Importer {
 public:
  Importer(ChannelTree& tree, int ttu, int maxSave, OpmlImportResult& result)
      : tree_(tree), ttu_(ttu), maxSave_(maxSave), result_(result) {
    for (const ChannelEntry& entry : tree.entries) {
      AddressCredentials credentials;
      SplitAddressCredentials(entry.strLink, credentials);
      // Deleted records are left out, so a channel deleted earlier can be imported again.
      // Addresses are compared without credentials.
      if (entry.bDeleted == 0) known_.insert(credentials.bare);
    }
  }

  // `group` null: the top level, where channels go into the default group.
  void Outlines(const TiXmlElement& parent, ChannelTreeNode* group) {
    for (const TiXmlElement* e = parent.FirstChildElement("outline"); e;
         e = e->NextSiblingElement("outline")) {
      // Tested before xmlUrl, so such an outline is skipped with all it holds even if it carries
      // an address.
      if (IsFolderOfAnotherReader(*e)) {
        ++result_.foldersSkipped;
      } else if (const char* url = AttributeOf(*e, "xmlUrl")) {
        // The default group is looked up anew for each top-level channel: a group appended to the
        // roots in between may have moved the nodes, and a kept pointer would dangle.
        Channel(*e, Utf8ToAnsi(url, true), group ? group : &DefaultGroup());
        // Outlines under a channel's are rare; their channels are not lost.
        Outlines(*e, group);
      } else if (IsGroup(*e)) {
        // An outline that is neither channel nor group, such as type="rss" without xmlUrl, is
        // passed over with its children and not counted. A group with no name gets an empty one,
        // so unnamed groups at one place merge.
        const char* text = AttributeOf(*e, "text");
        if (!text) text = AttributeOf(*e, "title");
        ChannelTreeNode& child = Group(text ? Utf8ToAnsi(text, true) : std::string(), group);
        Outlines(*e, &child);
      }
    }
  }

 private:
  // A group found or made here is used only while nothing is appended to its own siblings,
  // so the reference into the tree stays valid.
  ChannelTreeNode& Group(const std::string& name, ChannelTreeNode* parent) {
    // Only the siblings are searched, so groups of the same name under different parents stay
    // apart. The comparison is exact, case and spaces included.
    std::vector<ChannelTreeNode>& siblings = parent ? parent->children : tree_.roots;
    for (ChannelTreeNode& node : siblings) {
      if (node.isGroup && node.name == name) return node;
    }
    ++result_.groupsAdded;
    return tree_.AddGroup(name, true, parent);
  }

  ChannelTreeNode& DefaultGroup() { return Group(OpmlDefaultGroupName(), nullptr); }

  void Channel(const TiXmlElement& e, const std::string& written, ChannelTreeNode* group) {
    // An address of nothing but spaces is dropped without being counted.
    if (Trim(written).empty()) return;
    // Addresses as people write them become the http(s) address; file:, ftp: … are no feeds.
    std::string url;
    if (!NormalizeFeedAddress(written, url).empty()) {
      ++result_.schemesSkipped;
      return;
    }
    AddressCredentials credentials;
    SplitAddressCredentials(url, credentials);
    // insert() tests and records in one step, so an address repeated within the file is caught
    // like one the tree held before. Two addresses that differ only in credentials count as one,
    // and the first is kept.
    if (!known_.insert(credentials.bare).second) {
      ++result_.duplicatesSkipped;
      return;
    }
    const char* name = AttributeOf(e, "text");
    if (!name) name = AttributeOf(e, "title");
    ChannelEntry entry;
    // The fallback name uses the bare address so that credentials never show as a channel's name,
    // while strLink below keeps them.
    entry.strName = name ? Trim(Utf8ToAnsi(name, true)) : credentials.bare;
    entry.strLink = url;
    entry.nTTU = ttu_;
    entry.nMaxNewsNum = maxSave_;
    tree_.AddChannel(entry, group);
    ++result_.channelsAdded;
  }

  ChannelTree& tree_;
  const int ttu_;
  const int maxSave_;
  OpmlImportResult& result_;
  std::set<std::string> known_;
};

void AppendAttribute(std::string& out, const char* name, const std::string& codePageText) {
  out += ' ';
  out += name;
  out += "=\"";
  // Conversion comes before escaping, because the escaper's output goes straight into the UTF-8
  // document.
  AppendXmlEscaped(out, AnsiToUtf8(codePageText), XmlControlChars::kDropped);
  out += '"';
}

void WriteNodes(const std::vector<ChannelTreeNode>& nodes, const ChannelEntries& entries,
                const ChannelWebPages& pages, const std::string& indent, std::string& out) {
  for (const ChannelTreeNode& node : nodes) {
    if (node.isGroup) {
      out += indent + "<outline";
      AppendAttribute(out, "text", node.name);
      AppendAttribute(out, "title", node.name);
      if (node.children.empty()) {
        out += " />\n";
        continue;
      }
      out += ">\n";
      WriteNodes(node.children, entries, pages, indent + "  ", out);
      out += indent + "</outline>\n";
      continue;
    }
    // A node whose index points at no record is left out rather than read past the end of
    // `entries`.
    if (node.entry < 0 || node.entry >= static_cast<int>(entries.size())) continue;
    const ChannelEntry& entry = entries[static_cast<size_t>(node.entry)];
    if (entry.bDeleted != 0) continue;
    out += indent + "<outline type=\"rss\"";
    AppendAttribute(out, "text", entry.strName);
    AppendAttribute(out, "title", entry.strName);
    // Credentials an address may still carry (a keyring that could not take them) stay here.
    AddressCredentials credentials;
    SplitAddressCredentials(entry.strLink, credentials);
    AppendAttribute(out, "xmlUrl", credentials.bare);
    // `pages` is keyed by the address as the record has it, credentials included, so the bare
    // address written above would not find the entry.
    const auto page = pages.find(entry.strLink);
    if (page != pages.end() && !page->second.empty()) AppendAttribute(out, "htmlUrl", page->second);
    out += " />\n";
  }
}

}  // namespace

const std::string& OpmlDefaultGroupName() {
  static const std::string name = Utf8ToAnsi("我的收藏夹", true);
  return name;
}

OpmlImportResult ImportOpml(const std::string& text, ChannelTree& tree, int ttu, int maxSave) {
  OpmlImportResult result;
  // Valid UTF-8, plain ASCII included, is taken as it is; the encoding named in the XML
  // declaration is not consulted.
  std::string utf8 = IsValidUtf8(text) ? text : AnsiToUtf8(text);
  // Cuts the text at its first NUL, where the parser would stop too, so the depth check sees what
  // will be parsed. It must come before the padding, which it would otherwise cut off again.
  utf8.resize(std::char_traits<char>::length(utf8.c_str()));
  // TinyXML parses nested elements by recursion, so very deep nesting has to be refused before
  // Parse, not after.
  if (!XmlDepthWithin(utf8)) {
    result.error = NotOpml();
    return result;
  }
  utf8.append(kPadding, '\0');
  TiXmlDocument doc;
  // A tab size of 0 turns off TinyXML's row and column tracking, which nothing here reads.
  doc.SetTabSize(0);
  // With the encoding given, TinyXML ignores the one in the declaration, which no longer holds
  // once code-page text was converted.
  doc.Parse(utf8.c_str(), nullptr, TIXML_ENCODING_UTF8);
  const TiXmlElement* opml = doc.Error() ? nullptr : doc.FirstChildElement("opml");
  const TiXmlElement* body = opml ? opml->FirstChildElement("body") : nullptr;
  if (!body) {
    result.error = NotOpml();
    return result;
  }
  ChannelTree copy = tree;
  // The walk reports no errors: skipped outlines only raise counters in `result`, and a body
  // without outlines is a success with all counts 0.
  Importer(copy, ttu, maxSave, result).Outlines(*body, nullptr);
  tree = std::move(copy);
  return result;
}

OpmlImportResult ImportOpmlFile(const std::string& path, ChannelTree& tree, int ttu, int maxSave) {
  std::string text;
  if (ReadFileWhole(path, text) != FileRead::kRead) {
    OpmlImportResult result;
    result.error = store_texts::ReadFileFailed();
    return result;
  }
  return ImportOpml(text, tree, ttu, maxSave);
}

ChannelWebPages ReadChannelWebPages(const ChannelEntries& entries) {
  ChannelWebPages pages;
  for (const ChannelEntry& entry : entries) {
    // Records sharing an address need one entry only, so a page already found is not read again.
    if (entry.bDeleted != 0 || pages.count(entry.strLink) != 0) continue;
    CRssDoc header;
    const std::string path = DataFilePath(entry.strLink);
    // The address in the header must match, since a data file may belong to another channel; a
    // missing or unreadable file just means no web page.
    if (!FileExists(path) || !header.ReadDataFileHeader(path).empty() ||
        header.m_strUrl != entry.strLink)
      continue;
    const std::string page = Trim(header.m_info.m_strLink);
    if (!page.empty()) pages[entry.strLink] = page;
  }
  return pages;
}

std::string ExportOpml(const ChannelTree& tree, const ChannelWebPages& pages) {
  // This literal is already UTF-8 and goes out unconverted, unlike the names from the tree.
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\">\n  <head>\n"
      "    <title>砾舟RSS阅读器</title>\n  </head>\n";
  if (tree.roots.empty()) return out + "  <body />\n</opml>\n";
  out += "  <body>\n";
  WriteNodes(tree.roots, tree.entries, pages, "    ", out);
  return out + "  </body>\n</opml>\n";
}
