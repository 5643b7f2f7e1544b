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
//         </channel>
//       </folder>
//     </tree>
//   </config>
//
// Reading: element names match exactly; a channel's seven children may come in any order and
// each may be missing (its initial value stays); numbers are read the way atoi reads them;
// unknown elements are skipped with their contents.

#include "channel_tree.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <tinyxml.h>

#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "store/xml_nesting.h"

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
  if (ChildValue(element, "link", value)) entry.strLink = value;
  if (ChildValue(element, "AllNewsNum", value)) entry.nAllNewsNum = AtoiValue(value);
  if (ChildValue(element, "UnReadNewsNum", value)) entry.nUnReadNewsNum = AtoiValue(value);
  if (ChildValue(element, "Selected", value)) entry.bSelected = AtoiValue(value);
  if (ChildValue(element, "TTU", value)) entry.nTTU = AtoiValue(value);
  if (ChildValue(element, "MaxNewsNum", value)) entry.nMaxNewsNum = AtoiValue(value);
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

void AddTextChild(TiXmlElement& parent, const char* name, const std::string& text) {
  TiXmlElement child(name);
  if (!text.empty()) child.InsertEndChild(TiXmlText(text));
  parent.InsertEndChild(child);
}

void WriteNodes(const std::vector<ChannelTreeNode>& nodes, const ChannelEntries& entries,
                TiXmlElement& into) {
  for (const ChannelTreeNode& node : nodes) {
    if (node.isGroup) {
      TiXmlElement folder("folder");
      folder.SetAttribute("name", AnsiToUtf8(node.name));
      folder.SetAttribute("open", node.open ? "1" : "0");
      WriteNodes(node.children, entries, folder);
      into.InsertEndChild(folder);
      continue;
    }
    if (node.entry < 0 || node.entry >= static_cast<int>(entries.size())) continue;
    const ChannelEntry& entry = entries[static_cast<size_t>(node.entry)];
    TiXmlElement channel("channel");
    AddTextChild(channel, "name", AnsiToUtf8(entry.strName));
    AddTextChild(channel, "link", entry.strLink);
    AddTextChild(channel, "AllNewsNum", std::to_string(entry.nAllNewsNum));
    AddTextChild(channel, "UnReadNewsNum", std::to_string(entry.nUnReadNewsNum));
    AddTextChild(channel, "Selected", std::to_string(entry.bSelected));
    AddTextChild(channel, "TTU", std::to_string(entry.nTTU));
    AddTextChild(channel, "MaxNewsNum", std::to_string(entry.nMaxNewsNum));
    into.InsertEndChild(channel);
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

ChannelTree LoadChannelTree(const std::string& path) {
  ChannelTree tree;
  std::ifstream file(path, std::ios::binary);
  if (!file) return tree;
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  text.resize(std::char_traits<char>::length(text.c_str()));
  if (!XmlDepthWithin(text)) return tree;
  text.append(kPadding, '\0');

  // Whatever the library built before a fault is read, as it stands.
  TiXmlDocument doc;
  doc.SetTabSize(0);  // no row and column bookkeeping
  doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  const TiXmlElement* config = doc.FirstChildElement("config");
  const TiXmlElement* root = config ? config->FirstChildElement("tree") : nullptr;
  if (root) ReadNodes(*root, tree, nullptr);
  return tree;
}

bool SaveChannelTree(const ChannelTree& tree, const std::string& path) {
  TiXmlDocument doc;
  doc.InsertEndChild(TiXmlDeclaration("1.0", "utf-8", ""));
  TiXmlElement config("config");
  TiXmlElement root("tree");
  WriteNodes(tree.roots, tree.entries, root);
  config.InsertEndChild(root);
  doc.InsertEndChild(config);

  TiXmlPrinter printer;
  printer.SetIndent("  ");
  doc.Accept(&printer);
  EnsureDirectory(DirectoryOf(path));
  return WriteFileAtomically(path, printer.Str(), /*makeWritable=*/true);
}

std::string ChannelTreePath() { return GetAppDir() + "config.xml"; }
