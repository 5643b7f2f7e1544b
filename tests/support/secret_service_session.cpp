/*
 * Starts a D-Bus session daemon and, if asked, a keyring daemon on it, with a temporary folder as
 * HOME. The test process's own environment is pointed at them, so code run in it finds this bus.
 * The constructor returns early at a failed step and sets ok_ only at its end; the destructor
 * stops whatever was started and puts the environment back.
 */
#include "support/secret_service_session.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads one line from `fd` (blocking); empty at the end.
std::string ReadLine(int fd) {
  std::string line;
  char c;
  // Reads byte by byte, so nothing after the line is taken from the pipe.
  while (read(fd, &c, 1) == 1 && c != '\n')
    line += c;
  return line;
}

std::string MakeTempDir() {
  char pattern[] = "/tmp/gp-keyring-XXXXXX";
  const char* dir = mkdtemp(pattern);
  return dir ? dir : "";
}

void RemoveTree(const std::string& dir) {
  if (dir.empty()) return;
  const std::string command = "rm -rf '" + dir + "'";
  if (std::system(command.c_str()) != 0) {
  }
}

void Stop(pid_t pid) {
  // kill with 0 or a negative number would signal whole groups of processes instead of one.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

// True once `name` has an owner on the bus: asked of the bus, as often as it takes.
bool WaitForName(const char* name) {
  // 400 tries with 20 ms between them give the name at least 8 seconds to appear.
  for (int i = 0; i < 400; ++i) {
    const std::string command =
        std::string(
            "dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
            "org.freedesktop.DBus.NameHasOwner string:") +
        name + " 2>/dev/null | grep -q 'boolean true'";
    if (std::system(command.c_str()) == 0) return true;
    usleep(20000);
  }
  return false;
}

}  // namespace

SecretServiceSession::SecretServiceSession(Keyring keyring) {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    hadAddress_ = true;
    oldAddress_ = address;
  }
  if (const char* home = std::getenv("HOME")) oldHome_ = home;
  home_ = MakeTempDir();
  if (home_.empty()) return;
  const std::string runtime = home_ + "/run";
  mkdir(runtime.c_str(), 0700);

  int pipeFds[2];
  if (pipe(pipeFds) != 0) return;
  bus_ = fork();
  if (bus_ == 0) {
    close(pipeFds[0]);
    const std::string fd = std::to_string(pipeFds[1]);
    execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
           ("--print-address=" + fd).c_str(), static_cast<char*>(nullptr));
    // Reached only if the daemon could not be run; _exit leaves out the exit handlers and buffers
    // copied from the test program.
    _exit(127);
  }
  // The parent's copy of the write end must go, or ReadLine would wait forever when the daemon
  // ends without printing an address.
  close(pipeFds[1]);
  const std::string address = ReadLine(pipeFds[0]);
  close(pipeFds[0]);
  if (address.empty()) return;
  // Set before the keyring is forked, so that it inherits this bus.
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  setenv("HOME", home_.c_str(), 1);  // the keyring and its activation keep their files here

  if (keyring != kNone) {
    int input[2];
    if (pipe(input) != 0) return;
    keyring_ = fork();
    if (keyring_ == 0) {
      dup2(input[0], STDIN_FILENO);
      close(input[0]);
      close(input[1]);
      const int devNull = open("/dev/null", O_WRONLY);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
      setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", (home_ + "/run").c_str(), 1);
      if (keyring == kUnlocked) {
        execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--foreground", "--unlock",
               "--components=secrets", static_cast<char*>(nullptr));
      } else {
        execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--foreground",
               "--components=secrets", static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    close(input[0]);
    if (keyring == kUnlocked) {
      const char password[] = "test-keyring-password";
      // The terminating zero is left out, so the daemon gets just the password's characters.
      if (write(input[1], password, sizeof(password) - 1) < 0) {
      }
    }
    // Closing the write end gives the daemon the end of its input after the password.
    close(input[1]);
    if (!WaitForName("org.freedesktop.secrets")) return;
  }
  ok_ = true;
}

SecretServiceSession::~SecretServiceSession() {
  // The keyring goes first, while the bus it is connected to still runs.
  Stop(keyring_);
  Stop(bus_);
  if (hadAddress_) {
    setenv("DBUS_SESSION_BUS_ADDRESS", oldAddress_.c_str(), 1);
  } else {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  if (!oldHome_.empty()) setenv("HOME", oldHome_.c_str(), 1);
  // Removed last: both daemons have been waited for, so they no longer write there.
  RemoveTree(home_);
}
