#pragma once

// The real reader as a user runs it: its own X server (Xvfb), a home folder, a profile folder,
// the process started, driven by keys (xdotool) and signals, and its exit awaited.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// An Xvfb server on a free display, stopped at the end of scope.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool Ok() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }  // ":N"
  // Whether the server still runs, whether its socket is there, and the end of what it said:
  // for a test that failed to reach it.
  std::string State();

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
  std::string name_;
  std::string log_;
};

// A desktop on `display`: the openbox window manager and a trayer notification area, ended at
// the end of scope. Ready() once both have their windows.
class DesktopSession {
 public:
  explicit DesktopSession(const std::string& display);
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  bool Ready(int seconds);

 private:
  pid_t SpawnQuiet(const std::vector<std::string>& args) const;

  std::string display_;
  pid_t windowManager_ = -1;
  pid_t tray_ = -1;
};

class ReaderProcess {
 public:
  // The reader on `display` with the state folder `home` and the profile under `configHome`.
  ReaderProcess(const std::string& display, const std::string& home, const std::string& configHome);
  // A reader still running is killed; when the test has failed, where it stood is printed
  // first (its state and every thread's stack), so a hang can be told from a slow machine.
  ~ReaderProcess();
  ReaderProcess(const ReaderProcess&) = delete;
  ReaderProcess& operator=(const ReaderProcess&) = delete;

  // More of the environment ("NAME=value"), for the next Start.
  void SetEnvironment(std::vector<std::string> overrides) { extraEnv_ = std::move(overrides); }
  // Where the standard error of the next Start goes (by default where this process's goes).
  void SetErrorFile(const std::string& path) { errorFile_ = path; }

  bool Start();
  void Signal(int signalNumber);
  // The exit code, or -1 when it did not end within `seconds` (or ended by a signal).
  int WaitForExit(int seconds);
  bool Running();
  pid_t Pid() const { return pid_; }

  // Runs xdotool with `args` against the same display; true on success.
  bool XdoTool(const std::vector<std::string>& args) const;
  // The same, giving what it printed (empty on failure).
  std::string XdoOutput(const std::vector<std::string>& args) const;
  // The id of the reader's main window while it is shown, else empty.
  std::string VisibleWindow() const;
  // The process's state, what it waits in, and every thread's stack (by gdb, when installed).
  std::string Describe() const;
  // Waits for the main window to be shown and gives it the keyboard; true once xdotool says it
  // has the focus.
  bool FocusWindow(int seconds) const;

 private:
  std::string display_, home_, configHome_;
  std::vector<std::string> extraEnv_;
  std::string errorFile_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// Polls `condition` every 50 ms for at most `seconds`.
template <typename Condition>
bool WaitFor(Condition condition, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}
