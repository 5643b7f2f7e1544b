// config.xml, the channel tree file in the state folder:
//
//   <?xml version="1.0" encoding="utf-8" ?>
//   <config>
//     <tree>
//       <folder name="科技" open="1">          a group; its children in order (groups may nest)
//         <channel>                            a channel, here or at the top level
//           <name>新闻</name>                  UTF-8
//           <link>http://example.com/rss</link>  the address's bytes, unconverted
//           <AllNewsNum>25</AllNewsNum>        the five numbers in decimal
//           <UnReadNewsNum>3</UnReadNewsNum>
//           <Selected>0</Selected>
//           <TTU>60</TTU>
//           <MaxNewsNum>500</MaxNewsNum>
//           <encoding>UTF-8</encoding>         only when the channel's choice is not automatic
//           <syncFeedId>12</syncFeedId>        only for a channel of the sync account: its feed's
//                                              id on the server (negative: gone from the server)
//           <user>alice</user>                 only for a feed behind a password: the user (UTF-8);
//                                              the password is in the secret store, never here
//           <gone>1</gone>                     only for a gone feed: 1 its server said 410 Gone,
//                                              2 it failed for 30 days, 3 the sync account's
//                                              server lost it (its syncFeedId is negative)
//         </channel>
//       </folder>
//     </tree>
//   </config>
//
// Reading: element names match exactly; a channel's seven children may come in any order and
// each may be missing (its initial value stays); numbers are read the way atoi reads them;
// unknown elements are skipped with their contents (so readers that know only the seven skip
// <encoding>, <syncFeedId>, <user> and <gone>, and ours keep their values as written).

#include "channel_tree.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <tinyxml.h>

#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/file_read.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/channel_tree_text.h"
#include "store/xml_escape.h"

namespace {

constexpr size_t kPadding = 16;  // see the feed parser: TinyXML may step past the end

// atoi's reading: blanks skipped, an optional sign, the leading digits; no digits give 0.
int AtoiValue(const std::string& text) {
  const char* p = text.c_str();
  while (std::isspace(static_cast<unsigned char>(*p)))
    ++p;
  errno = 0;
  const long value = std::strtol(p, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// The value of the first child node of the first child element named `name`, if both exist.
bool ChildValue(const TiXmlElement& parent, const char* name, std::string& value) {
  const TiXmlElement* child = parent.FirstChildElement(name);
  const TiXmlNode* first = child ? child->FirstChild() : nullptr;
  if (!first) return false;
  value = first->ValueStr();
  return true;
}

ChannelEntry ReadChannel(const TiXmlElement& element) {
  ChannelEntry entry;
  std::string value;
  if (ChildValue(element, "name", value)) entry.strName = Utf8ToAnsi(value, true);
  if (ChildValue(element, "link", value)) entry.strLink = RestoreLinkBytes(value);
  if (ChildValue(element, "AllNewsNum", value)) entry.nAllNewsNum = AtoiValue(value);
  if (ChildValue(element, "UnReadNewsNum", value)) entry.nUnReadNewsNum = AtoiValue(value);
  if (ChildValue(element, "Selected", value)) entry.bSelected = AtoiValue(value);
  if (ChildValue(element, "TTU", value)) entry.nTTU = AtoiValue(value);
  if (ChildValue(element, "MaxNewsNum", value)) entry.nMaxNewsNum = AtoiValue(value);
  if (ChildValue(element, "encoding", value)) entry.strEncoding = value;
  if (ChildValue(element, "syncFeedId", value)) entry.nSyncFeedId = AtoiValue(value);
  if (ChildValue(element, "user", value)) entry.strUser = Utf8ToAnsi(value, true);
  if (ChildValue(element, "gone", value)) entry.nGone = AtoiValue(value);
  // Written before <gone> knew it, a lost feed had only its negative id.
  if (entry.nSyncFeedId < 0 && entry.nGone == kChannelLive) entry.nGone = kGoneFromSyncServer;
  return entry;
}

void ReadNodes(const TiXmlElement& parent, ChannelTree& tree, ChannelTreeNode* into) {
  for (const TiXmlElement* e = parent.FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (e->ValueStr() == "folder") {
      const char* name = e->Attribute("name");
      const char* open = e->Attribute("open");
      ChannelTreeNode& group = tree.AddGroup(name ? Utf8ToAnsi(name, true) : std::string(),
                                             open && AtoiValue(open) != 0, into);
      ReadNodes(*e, tree, &group);
    } else if (e->ValueStr() == "channel") {
      tree.AddChannel(ReadChannel(*e), into);
    }
  }
}

// The XML library's writer passes a text's "&#x...;" through as a reference, so a group named
// "A&#x41;" would read back as "AA": the file is written here, every markup character escaped.
void AppendEscaped(std::string& out, const std::string& text) {
  AppendXmlEscaped(out, text, XmlControlChars::kAsReferences);
}

void AppendTextChild(std::string& out, const std::string& indent, const char* name,
                     const std::string& text) {
  out += indent + "<" + name;
  if (text.empty()) {
    out += " />\n";
    return;
  }
  out += ">";
  AppendEscaped(out, text);
  out += std::string("</") + name + ">\n";
}

void WriteNodes(const std::vector<ChannelTreeNode>& nodes, const ChannelEntries& entries,
                const std::string& indent, std::string& out) {
  for (const ChannelTreeNode& node : nodes) {
    if (node.isGroup) {
      out += indent + "<folder name=\"";
      AppendEscaped(out, AnsiToUtf8(node.name));
      out += node.open ? "\" open=\"1\"" : "\" open=\"0\"";
      if (node.children.empty()) {
        out += " />\n";
        continue;
      }
      out += ">\n";
      WriteNodes(node.children, entries, indent + "  ", out);
      out += indent + "</folder>\n";
      continue;
    }
    if (node.entry < 0 || node.entry >= static_cast<int>(entries.size())) continue;
    const ChannelEntry& entry = entries[static_cast<size_t>(node.entry)];
    const std::string inner = indent + "  ";
    out += indent + "<channel>\n";
    AppendTextChild(out, inner, "name", AnsiToUtf8(entry.strName));
    AppendTextChild(out, inner, "link", entry.strLink);
    AppendTextChild(out, inner, "AllNewsNum", std::to_string(entry.nAllNewsNum));
    AppendTextChild(out, inner, "UnReadNewsNum", std::to_string(entry.nUnReadNewsNum));
    AppendTextChild(out, inner, "Selected", std::to_string(entry.bSelected));
    AppendTextChild(out, inner, "TTU", std::to_string(entry.nTTU));
    AppendTextChild(out, inner, "MaxNewsNum", std::to_string(entry.nMaxNewsNum));
    if (!entry.strEncoding.empty()) AppendTextChild(out, inner, "encoding", entry.strEncoding);
    if (entry.nSyncFeedId != 0)
      AppendTextChild(out, inner, "syncFeedId", std::to_string(entry.nSyncFeedId));
    if (!entry.strUser.empty()) AppendTextChild(out, inner, "user", AnsiToUtf8(entry.strUser));
    if (entry.nGone != kChannelLive)
      AppendTextChild(out, inner, "gone", std::to_string(entry.nGone));
    out += indent + "</channel>\n";
  }
}

}  // namespace

ChannelTreeNode& ChannelTree::AddGroup(const std::string& name, bool open,
                                       ChannelTreeNode* parent) {
  std::vector<ChannelTreeNode>& siblings = parent ? parent->children : roots;
  ChannelTreeNode node;
  node.isGroup = true;
  node.name = name;
  node.open = open;
  siblings.push_back(std::move(node));
  return siblings.back();
}

ChannelTreeNode& ChannelTree::AddChannel(const ChannelEntry& entry, ChannelTreeNode* parent) {
  std::vector<ChannelTreeNode>& siblings = parent ? parent->children : roots;
  ChannelTreeNode node;
  node.entry = static_cast<int>(entries.size());
  entries.push_back(entry);
  siblings.push_back(std::move(node));
  return siblings.back();
}

ChannelTree LoadChannelTree(const std::string& path, ChannelTreeReading& reading) {
  reading = ChannelTreeReading();
  ChannelTree tree;
  std::string text;
  const FileRead read = ReadFileWhole(path, text);
  // Missing is no damage; there but unreadable (no permission, a folder, a failing disk) is.
  reading.exists = read != FileRead::kMissing;
  if (read != FileRead::kRead) {
    reading.damaged = reading.exists;
    return tree;
  }
  if (Trim(text).empty()) return tree;
  const ChannelTreeTextRepairs repairs = RepairChannelTreeText(text);
  if (!repairs.Whole()) reading.damaged = true;
  text.append(kPadding, '\0');

  // Whatever the library built before a fault is read, as it stands.
  TiXmlDocument doc;
  doc.SetTabSize(0);  // no row and column bookkeeping
  doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  const TiXmlElement* config = doc.FirstChildElement("config");
  const TiXmlElement* root = config ? config->FirstChildElement("tree") : nullptr;
  if (doc.Error() || !root) reading.damaged = true;
  if (root) ReadNodes(*root, tree, nullptr);
  return tree;
}

ChannelTree LoadChannelTree(const std::string& path) {
  ChannelTreeReading ignored;
  return LoadChannelTree(path, ignored);
}

bool SaveChannelTree(const ChannelTree& tree, const std::string& path) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<config>\n";
  if (tree.roots.empty()) {
    out += "  <tree />\n";
  } else {
    out += "  <tree>\n";
    WriteNodes(tree.roots, tree.entries, "    ", out);
    out += "  </tree>\n";
  }
  out += "</config>\n";
  EnsureDirectory(DirectoryOf(path));
  return WriteFileAtomically(path, out, /*makeWritable=*/true);
}

std::string ChannelTreePath() { return GetAppDir() + "config.xml"; }
