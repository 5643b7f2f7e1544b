#include "channel_items.h"

namespace {

constexpr size_t kNone = std::string_view::npos;

bool StartsWith(std::string_view text, size_t pos, std::string_view prefix) {
  return text.compare(pos, prefix.size(), prefix) == 0;
}

bool EndsName(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
}

// Moves `pos` just past the next `close`; false when there is none.
bool SkipPast(std::string_view text, size_t& pos, std::string_view close) {
  const size_t at = text.find(close, pos);
  if (at == kNone) return false;
  pos = at + close.size();
  return true;
}

// From just past a start tag's name, moves `pos` past the tag's '>' (a '>' inside a quoted
// value does not end it). False when the text ends first.
bool SkipStartTag(std::string_view text, size_t& pos, bool& empty) {
  char quote = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      // For "<item/>" the character before '>' is '/'. There is always one, as `pos` starts past
      // the '<' and the name.
      empty = text[pos - 1] == '/';
      ++pos;
      return true;
    }
  }
  return false;
}

std::string_view NameAt(std::string_view text, size_t pos) {
  size_t end = pos;
  while (end < text.size() && !EndsName(text[end]))
    ++end;
  return text.substr(pos, end - pos);
}

// An attribute name that the text does not hold anywhere.
std::string UnusedMarker(std::string_view text) {
  std::string marker = "gleanpost-item";
  for (int i = 0; text.find(marker) != kNone; ++i)
    marker = "gleanpost-item-" + std::to_string(i);
  return marker;
}

}  // namespace

bool FindChannelItems(std::string_view text, ChannelItems& out) {
  out = ChannelItems();
  // These are views into `text`, so nothing is copied per tag.
  std::vector<std::string_view> open;  // the names of the elements open where the walk stands
  bool inFirstChannel = false;
  bool channelSeen = false;
  size_t itemBegin = kNone;
  size_t pos = 0;
  for (;;) {
    const size_t lt = text.find('<', pos);
    if (lt == kNone) break;
    pos = lt;
    // Comments and CDATA are tested before the general "<!", since they may contain '>' and tags
    // that must not be walked.
    if (StartsWith(text, pos, "<!--")) {
      pos += 4;
      if (!SkipPast(text, pos, "-->")) return false;
    } else if (StartsWith(text, pos, "<![CDATA[")) {
      pos += 9;
      if (!SkipPast(text, pos, "]]>")) return false;
    } else if (StartsWith(text, pos, "<?") || StartsWith(text, pos, "<!")) {
      pos += 2;
      if (!SkipPast(text, pos, ">")) return false;
    } else if (StartsWith(text, pos, "</")) {
      const std::string_view name = NameAt(text, pos + 2);
      pos += 2 + name.size();
      if (!SkipPast(text, pos, ">")) return false;
      if (open.empty() || open.back() != name) return false;
      open.pop_back();
      // Measured after the pop: two names left, rss and channel, mean a direct child just closed.
      // itemBegin is set only by an item, so a closing title does not count.
      if (inFirstChannel && open.size() == 2 && itemBegin != kNone) {
        out.items.push_back({itemBegin, pos});
        itemBegin = kNone;
      } else if (inFirstChannel && open.size() == 1) {
        inFirstChannel = false;
      }
    } else {
      const std::string_view name = NameAt(text, pos + 1);
      if (name.empty()) return false;
      pos += 1 + name.size();
      bool empty = false;
      if (!SkipStartTag(text, pos, empty)) return false;
      if (open.size() == 1 && open[0] == "rss" && name == "channel" && !channelSeen) {
        inFirstChannel = !empty;
        channelSeen = true;
      }
      // Tested before the push, so a size of 2 is the parent's depth. An empty item has no end tag
      // and is recorded at once.
      if (inFirstChannel && open.size() == 2 && name == "item") {
        if (empty) {
          out.items.push_back({lt, pos});
        } else {
          itemBegin = lt;
        }
      }
      if (!empty) open.push_back(name);
    }
  }
  // Names still open mean the text ended early; the ranges found so far are dropped.
  if (!open.empty() || out.items.empty()) {
    out.items.clear();
    return false;
  }

  out.marker = UnusedMarker(text);
  out.standIns.reserve(out.items.size());
  size_t itemBytes = 0;
  for (const ChannelItems::Range& r : out.items)
    itemBytes += r.end - r.begin;
  out.outline.reserve(text.size() - itemBytes + out.items.size() * (out.marker.size() + 20));
  size_t from = 0;
  for (size_t k = 0; k < out.items.size(); ++k) {
    const ChannelItems::Range& r = out.items[k];
    out.outline.append(text.substr(from, r.begin - from));
    out.standIns.push_back(out.outline.size());
    out.outline += "<item ";
    out.outline += out.marker;
    out.outline += "=\"";
    out.outline += std::to_string(k);
    out.outline += "\"/>";
    // With items at 10-30 and 35-50, the pieces copied are 0-10, 30-35 and, after the loop, 50 to
    // the end.
    from = r.end;
  }
  out.outline.append(text.substr(from));
  return true;
}
