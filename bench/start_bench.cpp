// Start benchmark: the time from spawning the real reader until its window is mapped, and until
// the screen is still (the tree painted with its counts, nothing changing any more), and the
// memory of its process tree then; over a generated state folder (channels in groups, each with
// a data file of stored items) or a state folder given, with the start-up update off.
//
//   start_bench [--runs N] [--channels N] [--groups N] [--items N] [--still-ms N]
//               [--reader PATH]... [--home DIR] [--profile FILE]
//               [--reference "COMMAND ARGS"] [--reference-home DIR] [--shot FILE.ppm]
//               [--click X,Y]... [--reference-click X,Y]...
//
// The reader runs on an Xvfb of this program's own. The window counts as mapped at the first
// MapNotify of a top-level window of at least 400x300 on the root; the screen is sampled by
// grabbing the whole root window (XGetImage) about every 20 ms and hashing it, and is still
// from the last change after which nothing changed for --still-ms. Each start begins from the
// same profile ([Config] UpdateAll=0, no saved placement; or a copy of --profile, a
// Gleanpost.conf whose start-up update is off) and, with --home, from a fresh copy of DIR
// (config.xml and Data/, with their file times); one unmeasured start of each program warms the
// page cache. Several --reader builds are started in turn, run by run (a change measured before and
// after on the same machine at the same time). --reference starts another program the same way,
// between them, with HOME (and TMPDIR) a fresh copy of --reference-home each time, and prints
// the ratios of the reader to it. Memory: process_tree_memory.h; the X server counts as a
// co-sharer. --shot writes the still screen of each program's last start, to see what was
// measured (FILE.ppm for the first, FILE.2.ppm and on for the others).
// --click (for the readers) and --reference-click (for the reference) click points of the screen
// one after another once the idle memory is taken: the window is first moved to the screen's
// top left corner and sized to the whole screen, then each point is clicked (xdotool) and the
// memory taken again once the screen is still: a channel's item page shown, say.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "process_tree_memory.h"
#include "store/channel_tree.h"
#include "store/rss_doc.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1000;
constexpr int kGrabPeriodMs = 20;
constexpr int kGiveUpSeconds = 30;

struct Options {
  int runs = 5;
  int channels = 500;
  int groups = 10;
  int items = 100;
  int stillMs = 2000;
  std::vector<std::string> readers;
  std::string home;     // a state folder to start from instead of a generated one
  std::string profile;  // a Gleanpost.conf to start with
  std::string reference;
  std::string referenceHome;
  std::string shot;
  std::vector<std::pair<int, int>> clicks;
  std::vector<std::pair<int, int>> referenceClicks;
};

// One program started run after run: its command line and environment for a run folder.
struct Subject {
  std::string label;
  std::function<std::vector<std::string>(const std::string& runDir)> args;
  std::function<std::vector<std::string>(const std::string& runDir)> env;
  std::function<void(const std::string& runDir)> prepare;
  std::vector<std::pair<int, int>> clicks;
};

struct Start {
  double mapped = -1;  // seconds from the spawn
  double still = -1;
  int changes = 0;  // screen changes seen after the spawn
  bench::TreeMemory memory;
  std::vector<bench::TreeMemory> afterClicks;  // one per click point
  std::string changeTimes;
};

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

std::string Cp(const std::string& utf8) { return Utf8ToAnsi(utf8, true); }

// The state folder: config.xml and one data file per channel, about 1 KB of text an item, a
// quarter of them unread; the tree's counts agree with the files.
void WriteStateFolder(const Options& o, const std::string& home) {
  SetAppDirOverride(home);
  EnsureDirectory(GetDataDir());
  const std::string description = Cp(std::string(
      "<p>砾舟RSS阅读器的基准条目。A paragraph of plain text with <b>markup</b>, repeated so "
      "that an item is about the size of a real one. 中文和 English 混排的段落。</p>"));
  std::string body;
  while (body.size() < 900)
    body += description;
  ChannelTree tree;
  for (int g = 0; g < o.groups; ++g)
    tree.AddGroup(Cp("分组 " + std::to_string(g + 1)), true);
  for (int c = 0; c < o.channels; ++c) {
    CRssDoc doc;
    doc.m_strUrl = "http://bench.example.com/channel_" + std::to_string(c) + ".xml";
    doc.m_info.m_strTitle = Cp("频道 " + std::to_string(c));
    doc.m_info.m_strLink = "http://bench.example.com/";
    for (int i = 0; i < o.items; ++i) {
      RssItem item;
      item.m_strTitle = Cp("第 " + std::to_string(i) + " 条: a headline of ordinary length");
      item.m_strLink = "http://bench.example.com/" + std::to_string(c) + "/" + std::to_string(i);
      item.m_nLinkHash = LinkHash(item.m_strLink);
      item.m_strAuthor = "bench";
      item.m_strCategory = Cp("分类");
      item.m_strPubDate = "Mon, 21 Dec 2026 08:00:00 +0800";
      item.m_strDescription = body;
      item.m_bRead = i % 4 != 0;
      doc.AddItem(item);
    }
    doc.Save();
    ChannelEntry entry;
    entry.strName = Cp("频道 " + std::to_string(c));
    entry.strLink = doc.m_strUrl;
    entry.nAllNewsNum = doc.GetItemCount();
    entry.nUnReadNewsNum = doc.GetUnreadCount();
    // The groups are all made, so tree.roots no longer moves.
    tree.AddChannel(entry, &tree.roots[static_cast<size_t>(c % o.groups)]);
  }
  SaveChannelTree(tree, home + "config.xml");
}

// The profile a start begins with: `given` (a Gleanpost.conf) when there is one, else only the
// start-up update turned off.
void WriteProfile(const std::string& configHome, const std::string& given) {
  std::filesystem::create_directories(configHome + "/Morv");
  const std::string profile = configHome + "/Morv/Gleanpost.conf";
  if (!given.empty()) {
    std::filesystem::copy_file(given, profile, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  std::ofstream(profile, std::ios::trunc) << "[Config]\nUpdateAll=0\n";
}

// The environment of this process, with no proxies, no XDG folders of its own (each program
// finds its files under its HOME or the folders given) and `overrides` ("NAME=value") put in.
std::vector<std::string> Environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = name == "http_proxy" || name == "https_proxy" || name == "all_proxy" ||
                    name.rfind("XDG_", 0) == 0;
    for (const std::string& o : overrides)
      replaced = replaced || o.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

// A fresh copy of `from` (a folder) at `to`, its files keeping their times as a user's own
// folder keeps them from one start to the next. A copy stamped with the time of copying makes
// every data file look written after config.xml, and the reader then recounts every channel
// at each start (several MB of its heap for the session) where a user's start recounts none.
void CopyFolder(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  fs::remove_all(to);
  fs::create_directories(fs::path(to).parent_path());
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  std::error_code error;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from, error)) {
    if (!entry.is_regular_file(error)) continue;
    const fs::path copy = fs::path(to) / fs::relative(entry.path(), from, error);
    fs::last_write_time(copy, entry.last_write_time(error), error);
  }
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t start = 0;
  while ((start = text.find_first_not_of(' ', start)) != std::string::npos) {
    const size_t end = text.find(' ', start);
    words.push_back(text.substr(start, end - start));
    start = end;
  }
  return words;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            posix_spawn_file_actions_t* actions) {
  std::vector<char*> argv, envp;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env)
    envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

// Starts Xvfb on a free display; its number comes back through -displayfd once it is ready.
pid_t StartXvfb(std::string& display) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string size = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight);
  const pid_t pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                           size + "x24", "-nolisten", "tcp"},
                          Environment({}), &actions);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string number;
  char c;
  while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
    number += c;
  close(fds[0]);
  if (number.empty()) return -1;
  display = ":" + number;
  return pid;
}

size_t GrabHash(Display* dpy, Window root) {
  XImage* image = XGetImage(dpy, root, 0, 0, kScreenWidth, kScreenHeight, AllPlanes, ZPixmap);
  if (!image) return 0;
  const size_t hash = std::hash<std::string_view>()(std::string_view(
      image->data,
      static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(image->height)));
  XDestroyImage(image);
  return hash;
}

// The root window as a binary PPM (24-bit TrueColor visual assumed, as Xvfb's -screen gives).
void WriteShot(Display* dpy, Window root, const std::string& path) {
  XImage* image = XGetImage(dpy, root, 0, 0, kScreenWidth, kScreenHeight, AllPlanes, ZPixmap);
  if (!image) return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "P6\n" << kScreenWidth << " " << kScreenHeight << "\n255\n";
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8),
                           static_cast<char>(pixel)};
      out.write(rgb, 3);
    }
  }
  XDestroyImage(image);
}

// A window may be gone before its attributes are read; that is no error here.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

bool IsMainWindow(Display* dpy, const XEvent& event) {
  if (event.type != MapNotify || event.xmap.override_redirect) return false;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(dpy, event.xmap.window, &attributes)) return false;
  return attributes.width >= 400 && attributes.height >= 300;
}

// Ends the program and what it started (`tree`, measured while it ran).
void Stop(pid_t pid, const std::vector<pid_t>& tree) {
  kill(pid, SIGTERM);  // the reader saves and ends, as at the end of a session
  bool ended = false;
  for (int i = 0; i < 200 && !ended; ++i) {
    ended = waitpid(pid, nullptr, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  for (size_t i = 1; i < tree.size(); ++i) {  // helpers outliving it (they are not our children)
    for (int wait = 0; wait < 100 && kill(tree[i], 0) == 0; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(tree[i], SIGKILL);
  }
}

// Waits until the screen has not changed for `stillMs` (false after kGiveUpSeconds); `last` is
// the hash of the screen last seen.
bool WaitStill(Display* dpy, Window root, int stillMs, size_t& last) {
  const Clock::time_point begin = Clock::now();
  Clock::time_point lastChange = begin;
  while (Seconds(begin, Clock::now()) < kGiveUpSeconds) {
    while (XPending(dpy)) {
      XEvent event;
      XNextEvent(dpy, &event);
    }
    const Clock::time_point sent = Clock::now();
    const size_t hash = GrabHash(dpy, root);
    if (hash != last) {
      last = hash;
      lastChange = sent;
    }
    if (Clock::now() - lastChange >= std::chrono::milliseconds(stillMs)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kGrabPeriodMs));
  }
  return false;
}

// A left click at (x, y) of the screen, as a user's.
void Click(const std::string& display, int x, int y) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const pid_t pid =
      Spawn({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"},
            Environment({"DISPLAY=" + display}), &actions);
  posix_spawn_file_actions_destroy(&actions);
  if (pid > 0) waitpid(pid, nullptr, 0);
}

Start RunOnce(const Options& o, const Subject& subject, Display* dpy, const std::string& display,
              pid_t xvfb, const std::string& runDir, const std::string& shot) {
  subject.prepare(runDir);
  const Window root = DefaultRootWindow(dpy);
  size_t last = GrabHash(dpy, root);
  while (XPending(dpy)) {
    XEvent event;
    XNextEvent(dpy, &event);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const Clock::time_point t0 = Clock::now();
  std::vector<std::string> env = subject.env(runDir);
  env.insert(env.end(), {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "no_proxy=*"});
  const pid_t pid = Spawn(subject.args(runDir), Environment(env), &actions);
  posix_spawn_file_actions_destroy(&actions);
  Start s;
  if (pid <= 0) return s;

  Window window = 0;
  Clock::time_point lastChange = t0;
  Clock::time_point next = t0;
  while (Seconds(t0, Clock::now()) < kGiveUpSeconds) {
    while (XPending(dpy)) {
      XEvent event;
      XNextEvent(dpy, &event);
      if (s.mapped < 0 && IsMainWindow(dpy, event)) {
        s.mapped = Seconds(t0, Clock::now());
        window = event.xmap.window;
      }
    }
    const Clock::time_point sent = Clock::now();
    const size_t hash = GrabHash(dpy, root);
    if (hash != last) {
      last = hash;
      lastChange = sent;
      ++s.changes;
      char t[16];
      std::snprintf(t, sizeof(t), " %.3f", Seconds(t0, sent));
      s.changeTimes += t;
    }
    if (s.mapped >= 0 && s.changes > 0 &&
        Clock::now() - lastChange >= std::chrono::milliseconds(o.stillMs))
      break;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return s;  // ended before it was still
    next += std::chrono::milliseconds(kGrabPeriodMs);
    if (next > Clock::now())
      std::this_thread::sleep_until(next);
    else
      next = Clock::now();
  }
  if (s.mapped >= 0 && s.changes > 0 &&
      Clock::now() - lastChange >= std::chrono::milliseconds(o.stillMs))
    s.still = Seconds(t0, lastChange);
  s.memory = bench::MeasureTree(pid, {xvfb});
  if (!subject.clicks.empty() && s.still >= 0) {
    XMoveResizeWindow(dpy, window, 0, 0, kScreenWidth, kScreenHeight);
    XSync(dpy, False);
    WaitStill(dpy, root, o.stillMs, last);
    for (const auto& [x, y] : subject.clicks) {
      Click(display, x, y);
      if (!WaitStill(dpy, root, o.stillMs, last)) break;
      s.afterClicks.push_back(bench::MeasureTree(pid, {xvfb}));
    }
  }
  const std::vector<pid_t> tree = bench::ProcessTree(pid);
  if (!shot.empty()) WriteShot(dpy, root, shot);
  Stop(pid, tree);
  return s;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

struct Results {
  std::vector<double> mapped, still, mainRss, treeRss, pss, quietPss;
  std::vector<std::vector<double>> clickPss, clickQuietPss;  // [click][run]
};

void PrintRun(const std::string& label, int run, const Start& s) {
  std::printf(
      "%-10s %-7s mapped %6.3f s  still %6.3f s  main %6.1f MB  tree %d procs %6.1f MB, "
      "PSS %6.1f MB, quiet PSS %6.1f MB  screen changes at%s\n",
      label.c_str(), run == 0 ? "warm-up" : ("run " + std::to_string(run)).c_str(), s.mapped,
      s.still, bench::Mb(s.memory.rootRssKb), s.memory.processes, bench::Mb(s.memory.rssKb),
      bench::Mb(s.memory.pssKb), bench::Mb(s.memory.quietPssKb), s.changeTimes.c_str());
  for (size_t c = 0; c < s.afterClicks.size(); ++c)
    std::printf(
        "%-10s %-7s after click %zu: main %6.1f MB  tree %d procs %6.1f MB, PSS %6.1f MB, "
        "quiet PSS %6.1f MB\n",
        "", "", c + 1, bench::Mb(s.afterClicks[c].rootRssKb), s.afterClicks[c].processes,
        bench::Mb(s.afterClicks[c].rssKb), bench::Mb(s.afterClicks[c].pssKb),
        bench::Mb(s.afterClicks[c].quietPssKb));
}

void PrintSummary(const std::string& label, const Results& r) {
  auto range = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    char text[64];
    std::snprintf(text, sizeof text, "(%.3f-%.3f)", v.front(), v.back());
    return std::string(text);
  };
  std::printf("%-10s mapped median %6.3f s %s  still median %6.3f s %s\n", label.c_str(),
              Median(r.mapped), range(r.mapped).c_str(), Median(r.still), range(r.still).c_str());
  std::printf(
      "%-10s idle medians: main %6.1f MB resident; tree %6.1f MB resident, PSS %6.1f MB, "
      "quiet-machine PSS %6.1f MB\n",
      "", Median(r.mainRss), Median(r.treeRss), Median(r.pss), Median(r.quietPss));
  for (size_t c = 0; c < r.clickPss.size(); ++c)
    std::printf("%-10s after click %zu medians: tree PSS %6.1f MB, quiet-machine PSS %6.1f MB\n",
                "", c + 1, Median(r.clickPss[c]), Median(r.clickQuietPss[c]));
}

// "X,Y" as a point; false when it is none.
bool ParsePoint(const char* text, std::pair<int, int>& point) {
  return std::sscanf(text, "%d,%d", &point.first, &point.second) == 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  bool usage = argc % 2 == 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const char* value = argv[i + 1];
    if (option == "--runs") {
      o.runs = std::max(1, std::atoi(value));
    } else if (option == "--channels") {
      o.channels = std::max(1, std::atoi(value));
    } else if (option == "--groups") {
      o.groups = std::max(1, std::atoi(value));
    } else if (option == "--items") {
      o.items = std::max(0, std::atoi(value));
    } else if (option == "--still-ms") {
      o.stillMs = std::max(100, std::atoi(value));
    } else if (option == "--reader") {
      o.readers.push_back(value);
    } else if (option == "--home") {
      o.home = value;
    } else if (option == "--profile") {
      o.profile = value;
    } else if (option == "--reference") {
      o.reference = value;
    } else if (option == "--reference-home") {
      o.referenceHome = value;
    } else if (option == "--shot") {
      o.shot = value;
    } else if (option == "--click" || option == "--reference-click") {
      std::pair<int, int> point;
      usage = usage || !ParsePoint(value, point);
      (option == "--click" ? o.clicks : o.referenceClicks).push_back(point);
    } else {
      usage = true;
    }
  }
  if (usage || o.reference.empty() != o.referenceHome.empty()) {
    std::fprintf(stderr,
                 "usage: start_bench [--runs N] [--channels N] [--groups N] [--items N] "
                 "[--still-ms N] [--reader PATH]... [--home DIR] [--profile FILE] "
                 "[--reference \"COMMAND ARGS\" "
                 "--reference-home DIR] [--shot FILE.ppm] [--click X,Y]... "
                 "[--reference-click X,Y]...\n");
    return 2;
  }
  if (o.readers.empty()) o.readers.push_back(GetExecutableDir() + "gleanpost");

  const std::string work = std::filesystem::temp_directory_path().string() + "/gp-start-bench-" +
                           std::to_string(getpid()) + "/";
  const std::string generated = work + "state/";
  if (o.home.empty()) WriteStateFolder(o, generated);
  std::vector<Subject> subjects;
  for (size_t i = 0; i < o.readers.size(); ++i) {
    Subject reader;
    reader.label = o.readers.size() == 1 ? "gleanpost" : "reader " + std::to_string(i + 1);
    const std::string path = o.readers[i];
    const std::string given = o.home;
    const std::string profile = o.profile;
    reader.prepare = [given, profile](const std::string& runDir) {
      if (!given.empty()) CopyFolder(given, runDir + "home");
      WriteProfile(runDir + "profile", profile);
    };
    reader.args = [path, given, generated](const std::string& runDir) {
      return std::vector<std::string>{path, "--home", given.empty() ? generated : runDir + "home"};
    };
    reader.env = [](const std::string& runDir) {
      return std::vector<std::string>{"XDG_CONFIG_HOME=" + runDir + "profile", "LANG=C.UTF-8"};
    };
    reader.clicks = o.clicks;
    subjects.push_back(reader);
  }
  if (!o.reference.empty()) {
    Subject reference;
    reference.label = "reference";
    const std::string from = o.referenceHome;
    reference.prepare = [from](const std::string& runDir) {
      CopyFolder(from, runDir + "refhome");
      std::filesystem::create_directories(runDir + "refhome/.tmp");
      std::filesystem::create_directories(runDir + "runtime");
      std::filesystem::permissions(runDir + "runtime", std::filesystem::perms::owner_all);
    };
    const std::vector<std::string> words = Words(o.reference);
    reference.args = [words](const std::string&) { return words; };
    reference.env = [](const std::string& runDir) {
      return std::vector<std::string>{"HOME=" + runDir + "refhome",
                                      "TMPDIR=" + runDir + "refhome/.tmp",
                                      "XDG_RUNTIME_DIR=" + runDir + "runtime"};
    };
    reference.clicks = o.referenceClicks;
    subjects.push_back(reference);
  }

  std::string display;
  const pid_t xvfb = StartXvfb(display);
  if (xvfb <= 0) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  XSetErrorHandler(IgnoreXError);
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) {
    std::fprintf(stderr, "cannot open display %s\n", display.c_str());
    kill(xvfb, SIGTERM);
    return 1;
  }
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);

  if (o.home.empty()) {
    std::printf("%d channels in %d groups, %d items each", o.channels, o.groups, o.items);
  } else {
    std::printf("state folder %s", o.home.c_str());
  }
  std::printf("; screen still after %d ms\n", o.stillMs);
  for (size_t i = 0; i < o.readers.size(); ++i)
    std::printf("%-10s %s\n", subjects[i].label.c_str(), o.readers[i].c_str());
  if (!o.reference.empty())
    std::printf("%-10s %s, HOME a copy of %s\n", "reference", o.reference.c_str(),
                o.referenceHome.c_str());
  std::vector<Results> results(subjects.size());
  int exitCode = 0;
  for (int run = 0; run <= o.runs && exitCode == 0; ++run) {
    for (size_t i = 0; i < subjects.size() && exitCode == 0; ++i) {
      const std::string runDir = work + "run/";
      std::string shot;
      if (run == o.runs && !o.shot.empty())
        shot = i == 0
                   ? o.shot
                   : o.shot.substr(0, o.shot.rfind(".ppm")) + "." + std::to_string(i + 1) + ".ppm";
      const Start s = RunOnce(o, subjects[i], dpy, display, xvfb, runDir, shot);
      std::filesystem::remove_all(runDir);
      if (s.mapped < 0 || s.still < 0) {
        std::fprintf(stderr, "%s run %d: the window %s\n", subjects[i].label.c_str(), run,
                     s.mapped < 0 ? "was never mapped" : "never became still");
        exitCode = 1;
        break;
      }
      PrintRun(subjects[i].label, run, s);
      if (run == 0) continue;
      Results& r = results[i];
      r.mapped.push_back(s.mapped);
      r.still.push_back(s.still);
      r.mainRss.push_back(bench::Mb(s.memory.rootRssKb));
      r.treeRss.push_back(bench::Mb(s.memory.rssKb));
      r.pss.push_back(bench::Mb(s.memory.pssKb));
      r.quietPss.push_back(bench::Mb(s.memory.quietPssKb));
      r.clickPss.resize(std::max(r.clickPss.size(), s.afterClicks.size()));
      r.clickQuietPss.resize(r.clickPss.size());
      for (size_t c = 0; c < s.afterClicks.size(); ++c) {
        r.clickPss[c].push_back(bench::Mb(s.afterClicks[c].pssKb));
        r.clickQuietPss[c].push_back(bench::Mb(s.afterClicks[c].quietPssKb));
      }
    }
  }
  if (exitCode == 0) {
    for (size_t i = 0; i < subjects.size(); ++i)
      PrintSummary(subjects[i].label, results[i]);
    if (!o.reference.empty()) {
      const Results& ref = results.back();
      for (size_t i = 0; i + 1 < subjects.size(); ++i) {
        std::printf("%-10s / reference: still %.2fx, tree PSS %.2fx, quiet-machine PSS %.2fx\n",
                    subjects[i].label.c_str(), Median(results[i].still) / Median(ref.still),
                    Median(results[i].pss) / Median(ref.pss),
                    Median(results[i].quietPss) / Median(ref.quietPss));
        const Results& r = results[i];
        for (size_t c = 0; c < r.clickPss.size() && c < ref.clickPss.size(); ++c)
          std::printf(
              "%-10s / reference after click %zu: tree PSS %.2fx, quiet-machine PSS %.2fx\n",
              subjects[i].label.c_str(), c + 1, Median(r.clickPss[c]) / Median(ref.clickPss[c]),
              Median(r.clickQuietPss[c]) / Median(ref.clickQuietPss[c]));
      }
    }
  }
  XCloseDisplay(dpy);
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  std::filesystem::remove_all(work);
  return exitCode;
}
