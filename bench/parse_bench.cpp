// Parse and data-file benchmark. Prints, for a large feed and for a folder of feeds:
// - the throughput of whole documents (TinyXML, code-page conversion, items), read excluded,
//   beside TinyXML alone on the same bytes;
// - the peak memory of parsing the large feed, against its size;
// - the time of a data-file save and load, per item;
// - the throughput of the same feeds rewritten as Atom 1.0 (here, element by element), beside
//   that of the RSS 2.0 originals, with the item counts of both.
//
//   parse_bench CORPUS_DIR [--passes N]
//
// CORPUS_DIR holds big.xml and feed_*.xml (any RSS files will do).

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "platform/paths.h"
#include "store/data_file_name.h"
#include "store/rss_doc.h"

namespace {

using Clock = std::chrono::steady_clock;

// A file that cannot be opened yields an empty string, not an error. Callers read before they
// start a clock, so disk time stays out of the parse figures.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The kernel's figure is a high-water mark for the whole process and does not fall when memory is
// freed, so a difference between two readings shows only growth beyond the earlier peak.
double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// Times each call of `run` separately and returns the middle time. `passes` must be at least 1, or
// the index below has nothing to point at. With an even number the upper of the two middle times
// is taken: 4 passes give index 2, the third fastest. Results of `run` come out through what the
// lambda captures.
template <typename F>
double MedianSeconds(int passes, F run) {
  std::vector<double> times;
  for (int i = 0; i < passes; ++i) {
    const auto start = Clock::now();
    run();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// `bytes` has to equal the summed sizes of `texts`. Whoever adds a text updates it too, since the
// MB/s figures divide by time what this field says was parsed.
struct Corpus {
  std::vector<std::string> texts;
  size_t bytes = 0;
};

Corpus LoadFeeds(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("feed_", 0) == 0 && entry.path().extension() == ".xml") {
      names.push_back(entry.path().string());
    }
  }
  // Directory iteration has no specified order; sorting gives each feed the same index on every
  // run over the same folder.
  std::sort(names.begin(), names.end());
  Corpus corpus;
  for (const std::string& name : names) {
    corpus.texts.push_back(ReadAll(name));
    corpus.bytes += corpus.texts.back().size();
  }
  return corpus;
}

// A new document for each text, so its construction and destruction are part of the measured time.
// Parse returns an empty string on success; a feed that fails adds no items, though its bytes
// still count in the throughput.
long ParseAll(const Corpus& corpus) {
  long items = 0;
  for (const std::string& text : corpus.texts) {
    CRssDoc doc;
    if (doc.Parse(text).empty()) items += doc.GetItemCount();
  }
  return items;
}

// Builds the result in one forward pass instead of shifting the tail at each match, and does not
// search inserted text again. `from` must not be empty: the search would then match at the same
// place forever.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  size_t done = 0;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, done)) {
    out.append(text, done, at - done);
    out += to;
    done = at + from.size();
  }
  out.append(text, done, std::string::npos);
  text.swap(out);
}

// `<open>X</close>` made `before X after`, for every such element.
void Rewrap(std::string& text, const std::string& open, const std::string& close,
            const std::string& before, const std::string& after) {
  std::string out;
  size_t done = 0;
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, done)) {
    const size_t end = text.find(close, at + open.size());
    // An opening tag without its closing one ends the loop, and the rest of the text is copied
    // unchanged below.
    if (end == std::string::npos) break;
    out.append(text, done, at - done);
    out += before;
    out.append(text, at + open.size(), end - at - open.size());
    out += after;
    done = end + close.size();
  }
  out.append(text, done, std::string::npos);
  text.swap(out);
}

// The RSS 2.0 feed rewritten as Atom 1.0, element by element, every text (CDATA or escaped) and
// the encoding kept: the same bytes to read, in the other format's markup.
std::string AtomText(std::string text) {
  const size_t channel = text.find("<channel>");
  const size_t firstItem = text.find("<item>");
  // Without a plain channel tag there is nothing to rewrite, and the text goes back as it came.
  if (channel == std::string::npos) return text;
  // Drops everything from the rss tag through the channel tag (9 is the length of "<channel>") and
  // puts the feed tag there, keeping what stood before, such as the XML declaration with its
  // encoding.
  text.replace(0, channel + 9,
               text.substr(0, text.find("<rss")) + "<feed xmlns=\"http://www.w3.org/2005/Atom\">");
  const size_t header = text.find("<description>");
  if (header != std::string::npos && (firstItem == std::string::npos || header < firstItem)) {
    const size_t end = text.find("</description>", header);
    // The closing tag (14 characters) is replaced before the opening one (13), because changing
    // the earlier place first would shift `end`. Both must precede the general replacement of
    // description below, which would turn the channel's own into an entry's content.
    text.replace(end, 14, "</subtitle>");
    text.replace(header, 13, "<subtitle type=\"html\">");
  }
  ReplaceAll(text, "</channel>", "</feed>");
  // The opening rss tag went with the prefix, so its closing tag has to go too for the document to
  // stay well formed.
  ReplaceAll(text, "</rss>", "");
  ReplaceAll(text, "<item>", "<entry>");
  ReplaceAll(text, "</item>", "</entry>");
  ReplaceAll(text, "<description>", "<content type=\"html\">");
  ReplaceAll(text, "</description>", "</content>");
  ReplaceAll(text, "<pubDate>", "<published>");
  ReplaceAll(text, "</pubDate>", "</published>");
  Rewrap(text, "<link>", "</link>", "<link rel=\"alternate\" href=\"", "\"/>");
  Rewrap(text, "<dc:creator>", "</dc:creator>", "<author><name>", "</name></author>");
  Rewrap(text, "<category>", "</category>", "<category term=\"", "\"/>");
  return text;
}

Corpus AtomCorpus(const Corpus& rss) {
  Corpus atom;
  for (const std::string& text : rss.texts) {
    atom.texts.push_back(AtomText(text));
    // Counted anew, because the Atom markup differs in length and its rate must rest on its own
    // size.
    atom.bytes += atom.texts.back().size();
  }
  return atom;
}

// The floor for ParseAll: the same bytes built into a TinyXML tree and discarded, without the
// conversion and item work. The unknown encoding leaves TinyXML to settle it from the byte order
// mark or the declaration.
void TinyXmlAlone(const Corpus& corpus) {
  for (const std::string& text : corpus.texts) {
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  }
}

void Report(const char* what, const Corpus& corpus, long items, double seconds,
            double tinySeconds) {
  // Decimal megabytes here, unlike the MiB of the peak memory line. `seconds` is for one pass over
  // the whole corpus, so 5 MB in 0.05 s prints as 100 MB/s.
  const double mb = static_cast<double>(corpus.bytes) / 1e6;
  std::printf(
      "%-10s %8.2f MB %7ld items  %7.3f s  %6.1f MB/s  %8.0f items/s   (TinyXML alone: "
      "%6.1f MB/s)\n",
      what, mb, items, seconds, mb / seconds, static_cast<double>(items) / seconds,
      mb / tinySeconds);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: parse_bench CORPUS_DIR [--passes N]\n");
    return 2;
  }
  const std::string dir = argv[1];
  int passes = 5;
  // Accepted only directly after the folder. Text that is not a number reads as 0 and is raised to
  // 1, which keeps the medians valid.
  if (argc >= 4 && std::string(argv[2]) == "--passes") passes = std::max(1, std::atoi(argv[3]));

  // Peak memory first, while nothing else has been allocated.
  const std::string bigPath = dir + "/big.xml";
  if (std::filesystem::exists(bigPath)) {
    // Taken before the file is read, so the growth includes the text itself as well as the parsed
    // document. A 10 MiB file that lifts the peak from 20 to 80 MiB prints as 6.0 x.
    const double baseline = PeakRssMb();
    Corpus big;
    big.texts.push_back(ReadAll(bigPath));
    big.bytes = big.texts[0].size();
    long items = ParseAll(big);
    const double peak = PeakRssMb() - baseline;
    const double size = static_cast<double>(big.bytes) / (1024.0 * 1024.0);
    std::printf(
        "big.xml peak memory: %.1f MiB above a baseline of %.1f MiB = %.1f x its %.1f MiB\n", peak,
        baseline, peak / size, size);
    const double seconds = MedianSeconds(passes, [&] { items = ParseAll(big); });
    const double tiny = MedianSeconds(passes, [&] { TinyXmlAlone(big); });
    Report("big.xml", big, items, seconds, tiny);
  }

  const Corpus feeds = LoadFeeds(dir);
  if (feeds.texts.empty()) {
    std::fprintf(stderr, "no feed_*.xml in %s\n", dir.c_str());
    return 1;
  }
  long items = 0;
  const double seconds = MedianSeconds(passes, [&] { items = ParseAll(feeds); });
  const double tiny = MedianSeconds(passes, [&] { TinyXmlAlone(feeds); });
  Report("feed_*.xml", feeds, items, seconds, tiny);

  // The two formats in turns, so that a busy machine slows both alike.
  const Corpus atom = AtomCorpus(feeds);
  long atomItems = 0;
  std::vector<double> rssTimes;
  std::vector<double> atomTimes;
  for (int i = 0; i < passes; ++i) {
    // One pass per call makes this a plain stopwatch; the medians are taken from the sorted
    // vectors below, whose first element is the best pass.
    rssTimes.push_back(MedianSeconds(1, [&] { items = ParseAll(feeds); }));
    atomTimes.push_back(MedianSeconds(1, [&] { atomItems = ParseAll(atom); }));
  }
  std::sort(rssTimes.begin(), rssTimes.end());
  std::sort(atomTimes.begin(), atomTimes.end());
  const double atomTiny = MedianSeconds(passes, [&] { TinyXmlAlone(atom); });
  Report("as Atom", atom, atomItems, atomTimes[atomTimes.size() / 2], atomTiny);
  // Bytes per second at the median pass. The printed quotient is above 1 when Atom is parsed
  // faster per byte than RSS.
  const double rssRate = static_cast<double>(feeds.bytes) / rssTimes[rssTimes.size() / 2];
  const double atomRate = static_cast<double>(atom.bytes) / atomTimes[atomTimes.size() / 2];
  std::printf("Atom per MB against RSS 2.0, in turns: %.2f (best passes: %.2f)\n",
              atomRate / rssRate,
              (static_cast<double>(atom.bytes) / atomTimes[0]) /
                  (static_cast<double>(feeds.bytes) / rssTimes[0]));

  // Data files: every feed saved and loaded back through the channel data file.
  const std::string home = std::filesystem::temp_directory_path().string() + "/gp-bench-" +
                           std::to_string(getpid()) + "/";
  // Has to come before GetDataDir and the saves, so that the data files land in this run's own
  // temporary folder.
  SetAppDirOverride(home);
  EnsureDirectory(GetDataDir());
  std::vector<CRssDoc> docs(feeds.texts.size());
  long stored = 0;
  for (size_t i = 0; i < docs.size(); ++i) {
    docs[i].Parse(feeds.texts[i]);
    // The data file's path is derived from the address, so the index keeps each feed in a file of
    // its own.
    docs[i].m_strUrl = "http://bench.example.com/feed_" + std::to_string(i) + ".xml";
    stored += docs[i].GetItemCount();
  }
  // Must run before the load timing, which reads these files back. Passes after the first save
  // over files that already exist.
  const double saveSeconds = MedianSeconds(passes, [&] {
    for (const CRssDoc& doc : docs)
      doc.Save();
  });
  const double loadSeconds = MedianSeconds(passes, [&] {
    for (const CRssDoc& doc : docs) {
      CRssDoc back;
      back.ReadDataFile(DataFilePath(doc.m_strUrl));
    }
  });
  // Both times cover all files once: 0.2 s for 1,000 items in 10 files is 200 us per item and 20
  // ms per file. The round trip is the sum of the two medians, not a timing of its own.
  std::printf(
      "data file  %ld items in %zu files: save %.1f us/item (%.2f ms/file, with fsync), "
      "load %.1f us/item, round trip %.1f us/item\n",
      stored, docs.size(), saveSeconds * 1e6 / static_cast<double>(stored),
      saveSeconds * 1e3 / static_cast<double>(docs.size()),
      loadSeconds * 1e6 / static_cast<double>(stored),
      (saveSeconds + loadSeconds) * 1e6 / static_cast<double>(stored));
  std::filesystem::remove_all(home);
  return 0;
}
