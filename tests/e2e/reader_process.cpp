/*
 * Starts an X server, desktop programs, the reader and short-lived helper tools as child
 * processes, then watches them and ends them. Spawn creates the processes, nearly always with an
 * environment built by Environment, while CommandOutput also collects what a tool prints. The
 * usual order is a display first, then a desktop on it, then the reader, because the later ones
 * are given the display's name. Each class keeps the pids it started and must reap each child
 * once, since a reaped pid may be reused by the system. Conditions without an event to wait on are
 * polled through WaitFor.
 */
#include "e2e/reader_process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

extern char** environ;

namespace {

// The environment of this process with `overrides` ("NAME=value") put in.
std::vector<std::string> Environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // The comparison below includes the "=", so an entry HOME is replaced by "HOME=/x" but not by
    // "HOMEPAGE=/x".
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& o : overrides)
      replaced = replaced || o.compare(0, name.size() + 1, name + "=") == 0;
    // The reader talks only to the tests' own server on 127.0.0.1; no proxy may intercept.
    if (!replaced && name != "http_proxy" && name != "https_proxy" && name != "all_proxy")
      env.push_back(entry);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            posix_spawn_file_actions_t* actions = nullptr) {
  // The pointers refer to the strings in `args` and `env`, so both must stay unchanged until
  // posix_spawnp returns. Each array ends with a null pointer, which is how the callee finds its
  // length.
  std::vector<char*> argv, envp;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env)
    envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  // The p variant searches PATH, so bare names such as "Xvfb" work. The -1 is what callers test
  // with `pid > 0` before they wait or signal.
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

// `reaped` and `status` belong to the caller and outlive the call. Once the child is reaped, later
// calls skip waitpid and answer from the stored status.
int WaitPid(pid_t pid, int seconds, bool& reaped, int& status) {
  if (!reaped) {
    const bool done = WaitFor(
        [&] {
          const pid_t r = waitpid(pid, &status, WNOHANG);
          return r == pid || r < 0;
        },
        seconds);
    if (!done) return -1;
    reaped = true;
  }
  // An exit with 3 gives 3, while death by a signal gives -1, the same as a timeout; `reaped`
  // tells the two apart.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What `command` printed on the display, its last line breaks cut; empty when it failed.
std::string CommandOutput(const std::vector<std::string>& command, const std::string& display) {
  int fds[2];
  if (pipe(fds) != 0) return std::string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the child in the order they were added: it drops the read end, then makes
  // the pipe its standard output.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const pid_t pid = Spawn(command, Environment({"DISPLAY=" + display}), &actions);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go before reading, or read would never report end of
  // file.
  close(fds[1]);
  std::string out;
  char buffer[256];
  // The pipe is drained before waitpid, because a child with more output than the pipe holds would
  // block and never exit.
  for (ssize_t n; pid > 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // Output of a command that exits non-zero is dropped, even if some was read. The wait also reaps
  // the child.
  if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::string();
  while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
    out.pop_back();
  return out;
}

}  // namespace

VirtualDisplay::VirtualDisplay() {
  int fds[2];
  // Leaving early keeps `name_` empty, which is what Ok() reports as failure.
  if (pipe(fds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only the read end is closed in the child. The write end stays open there under the same
  // number, which is passed after -displayfd.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  char logName[] = "/tmp/gleanpost-xvfb-XXXXXX";
  const int logFd = mkstemp(logName);
  // Only the name is needed here: mkstemp has created the file, and the child opens it itself
  // without O_CREAT.
  if (logFd >= 0) {
    log_ = logName;
    close(logFd);
  }
  posix_spawn_file_actions_addopen(&actions, 2, log_.empty() ? "/dev/null" : log_.c_str(),
                                   O_WRONLY | O_APPEND, 0);
  // -displayfd: the server picks a free display and writes its number to the pipe when ready.
  // -noreset: by default the server resets whenever its last client leaves, and a client that
  // connects during a reset is refused; between the tests' short xdotool calls and a reader's
  // start that refusal came often enough on a loaded machine to fail a test.
  pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x900x24",
                "-nolisten", "tcp", "-noreset"},
               Environment({}), &actions);
  posix_spawn_file_actions_destroy(&actions);
  // With this copy closed, a server that ends before writing its number gives end of file below
  // instead of a read that waits forever.
  close(fds[1]);
  std::string number;
  char c;
  // Blocks until the line break or end of file; "99\n" becomes the name ":99".
  while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
    number += c;
  close(fds[0]);
  if (!number.empty()) name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  if (!log_.empty()) unlink(log_.c_str());
  // After State() has seen the server end, its pid is already reaped and must not be signalled or
  // waited for again.
  if (pid_ <= 0 || ended_) return;
  kill(pid_, SIGTERM);
  int status;
  waitpid(pid_, &status, 0);
}

std::string VirtualDisplay::State() {
  std::string state = "Xvfb " + name_ + " (pid " + std::to_string(pid_) + "): ";
  // A successful waitpid reaps the server, so `ended_` and `status_` keep the result for later
  // calls and for the destructor.
  if (!ended_ && pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
  if (ended_) {
    state += WIFSIGNALED(status_) ? "killed by signal " + std::to_string(WTERMSIG(status_))
                                  : "ended with " + std::to_string(WEXITSTATUS(status_));
  } else {
    state += "running";
  }
  struct stat socket;
  // ":99" gives /tmp/.X11-unix/X99. An empty name is cut at 0, since substr(1) on it would throw.
  const std::string path = "/tmp/.X11-unix/X" + name_.substr(name_.empty() ? 0 : 1);
  state += stat(path.c_str(), &socket) == 0 ? ", socket there" : ", no socket " + path;
  std::string said;
  if (FILE* file = std::fopen(log_.c_str(), "r")) {
    char buffer[4096];
    const size_t n = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    said.assign(buffer, n);
  }
  return state + "; it said: " + said;
}

DesktopSession::DesktopSession(const std::string& display) : display_(display) {
  windowManager_ = SpawnQuiet({"openbox", "--sm-disable"});
  tray_ = SpawnQuiet({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                      "--width", "120", "--height", "24", "--SetDockType", "true"});
}

pid_t DesktopSession::SpawnQuiet(const std::vector<std::string>& args) const {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const pid_t pid = Spawn(args, Environment({"DISPLAY=" + display_}), &actions);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

DesktopSession::~DesktopSession() {
  for (pid_t pid : {tray_, windowManager_}) {
    if (pid <= 0) continue;
    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
  }
}

bool DesktopSession::Ready(int seconds) {
  // A program that could not be spawned at all is not retried; only one that started and then
  // ended is.
  if (windowManager_ <= 0 || tray_ <= 0) return false;
  bool trayShown = false;
  bool managed = false;
  // The tray's window is there, and the window manager has claimed the screen. On a loaded
  // machine either may lose its first connection and end; it is started again then.
  const bool ready = WaitFor(
      [&] {
        // With WNOHANG the pid comes back only if the child has ended. The new pid replaces the
        // old one, so the destructor stops the current process.
        int status;
        if (waitpid(tray_, &status, WNOHANG) == tray_)
          tray_ =
              SpawnQuiet({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                          "--width", "120", "--height", "24", "--SetDockType", "true"});
        if (waitpid(windowManager_, &status, WNOHANG) == windowManager_)
          windowManager_ = SpawnQuiet({"openbox", "--sm-disable"});
        trayShown = !CommandOutput({"xdotool", "search", "--class", "trayer"}, display_).empty();
        // The printed text decides, not just the success of xprop: the property must hold a window
        // id.
        managed = CommandOutput({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, display_)
                      .find("window id") != std::string::npos;
        return trayShown && managed;
      },
      seconds);
  if (!ready)
    std::fprintf(stderr, "desktop on %s: tray window %s, window manager %s\n", display_.c_str(),
                 trayShown ? "shown" : "missing", managed ? "running" : "missing");
  return ready;
}

ReaderProcess::ReaderProcess(const std::string& display, const std::string& home,
                             const std::string& configHome)
    : display_(display), home_(home), configHome_(configHome) {}

ReaderProcess::~ReaderProcess() {
  if (pid_ > 0 && ::testing::Test::HasFailure()) {
    // A last look without blocking, so that a reader which has already ended is reported by its
    // status rather than by Describe(), which inspects a live process.
    if (!reaped_ && waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    if (!reaped_)
      std::fprintf(stderr, "%s\n", Describe().c_str());
    else if (WIFSIGNALED(status_))
      std::fprintf(stderr, "reader (pid %d) was killed by signal %d\n", pid_, WTERMSIG(status_));
    else
      std::fprintf(stderr, "reader (pid %d) ended with %d\n", pid_, WEXITSTATUS(status_));
  }
  if (pid_ > 0 && !reaped_) {
    // SIGKILL cannot be caught or ignored, so even a hung reader ends and the wait after it
    // returns.
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
}

bool ReaderProcess::Start() {
  std::vector<std::string> overrides = {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb",
                                        "XDG_CONFIG_HOME=" + configHome_, "no_proxy=*",
                                        "LANG=C.UTF-8"};
  overrides.insert(overrides.end(), extraEnv_.begin(), extraEnv_.end());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!errorFile_.empty())
    posix_spawn_file_actions_addopen(&actions, 2, errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  pid_ = Spawn({GP_READER_PATH, "--home", home_}, Environment(overrides), &actions);
  posix_spawn_file_actions_destroy(&actions);
  // True means only that the process was created; its window may come later, which FocusWindow
  // waits for.
  return pid_ > 0;
}

void ReaderProcess::Signal(int signalNumber) {
  // A reader that ended but is not yet reaped still holds its pid, so the signal cannot reach
  // another process.
  if (pid_ > 0 && !reaped_) kill(pid_, signalNumber);
}

int ReaderProcess::WaitForExit(int seconds) { return WaitPid(pid_, seconds, reaped_, status_); }

bool ReaderProcess::Running() {
  if (pid_ <= 0 || reaped_) return false;
  // 0 means still running. If the reader has just ended, its status is kept here for a later
  // WaitForExit.
  const pid_t r = waitpid(pid_, &status_, WNOHANG);
  if (r == pid_) reaped_ = true;
  return r == 0;
}

std::string ReaderProcess::Describe() const {
  const std::string proc = "/proc/" + std::to_string(pid_);
  std::string text = "reader (pid " + std::to_string(pid_) + "):";
  if (FILE* file = std::fopen((proc + "/status").c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, file))
      if (std::strncmp(line, "State:", 6) == 0 || std::strncmp(line, "Threads:", 8) == 0 ||
          std::strncmp(line, "VmRSS:", 6) == 0)
        text += std::string(" ") + line;
    std::fclose(file);
  }
  text += "windows on " + display_ + ":\n" +
          CommandOutput({"xwininfo", "-root", "-children"}, display_) + "\n";
  // gdb's output is long; only what a hang needs: each thread's frames.
  const std::string stacks = CommandOutput(
      {"gdb", "-p", std::to_string(pid_), "-batch", "-nx", "-ex", "thread apply all bt 12"},
      display_);
  return text + (stacks.empty() ? "(no stacks: gdb missing or refused)" : stacks);
}

std::string ReaderProcess::XdoOutput(const std::vector<std::string>& args) const {
  std::vector<std::string> command = {"xdotool"};
  command.insert(command.end(), args.begin(), args.end());
  return CommandOutput(command, display_);
}

std::string ReaderProcess::VisibleWindow() const {
  const std::string found = XdoOutput({"search", "--onlyvisible", "--name", "RSS"});
  // xdotool prints one id per line and the first is taken; with a single id, find gives npos and
  // the whole text is kept.
  return found.substr(0, found.find('\n'));
}

bool ReaderProcess::FocusWindow(int seconds) const {
  std::string window;
  // The condition also stores the id in `window` for the second wait. Each wait has its own limit,
  // so the call may take about twice `seconds`.
  if (!WaitFor([&] { return !(window = VisibleWindow()).empty(); }, seconds)) return false;
  // Asked again until it holds: on a busy machine the window may be mapped before it can take
  // the focus.
  return WaitFor(
      [&] {
        // The results of both requests are ignored, as only the focus read back afterwards counts.
        XdoTool({"windowactivate", window});
        XdoTool({"windowfocus", window});
        return XdoOutput({"getwindowfocus"}) == window;
      },
      seconds);
}

// Unlike XdoOutput, this discards standard output and leaves standard error alone, so xdotool's
// complaints show up in the test's output.
bool ReaderProcess::XdoTool(const std::vector<std::string>& args) const {
  std::vector<std::string> command = {"xdotool"};
  command.insert(command.end(), args.begin(), args.end());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const pid_t pid = Spawn(command, Environment({"DISPLAY=" + display_}), &actions);
  posix_spawn_file_actions_destroy(&actions);
  if (pid <= 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
