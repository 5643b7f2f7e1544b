#include "item_texts.h"

#include <tinyxml.h>

#include "platform/page_release.h"

namespace {

// The text behind the items read is given back in steps of at least this many bytes.
constexpr size_t kReleaseStep = size_t{1} << 20;

}  // namespace

bool ItemTexts::IsStandIn(const TiXmlElement& e) const {
  return e.Attribute(found_.marker.c_str()) != nullptr;
}

bool ItemTexts::StandInsInPlace(const TiXmlElement& channel) const {
  size_t k = 0;
  for (const TiXmlElement* e = channel.FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (!IsStandIn(*e)) continue;
    if (e->ValueStr() != "item" || !e->NoChildren() || e->FirstAttribute() != e->LastAttribute() ||
        std::to_string(k) != e->Attribute(found_.marker.c_str())) {
      return false;
    }
    ++k;
  }
  return k == found_.items.size();
}

const TiXmlElement* ItemTexts::ParseNext(TiXmlDocument& tree, std::string_view& text) {
  if (next_ >= found_.items.size()) return nullptr;
  const ChannelItems::Range r = found_.items[next_++];
  char* const source = source_.data();
  if (r.begin - released_ >= kReleaseStep) {
    ReleasePages(source + released_, source + r.begin);
    released_ = r.begin;
  }
  const char after = source[r.end];
  source[r.end] = '\0';
  tree.SetTabSize(tabSize_);
  // Where the parse stopped: null once it has read all (the rest was blank).
  const char* stop = tree.Parse(source + r.begin, nullptr, TIXML_ENCODING_UTF8);
  source[r.end] = after;
  const TiXmlElement* item = tree.FirstChildElement();
  if (tree.Error() || (stop && stop != source + r.end) || !item || tree.FirstChild() != item ||
      tree.LastChild() != item || item->ValueStr() != "item") {
    return nullptr;
  }
  text = std::string_view(source + r.begin, r.end - r.begin);
  return item;
}
