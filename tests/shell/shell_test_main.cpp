// One program for the shell's QtTest classes; each runs in turn on one QApplication. Tests talk
// only to servers of their own on 127.0.0.1, so no proxy of the machine may stand in between.

#include <cstdlib>

#include <unistd.h>

#include <QApplication>

int RunMainFrameTests(int argc, char** argv);
int RunSingleInstanceTests(int argc, char** argv);

int main(int argc, char** argv) {
  for (const char* name :
       {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
    unsetenv(name);
  }
  setenv("no_proxy", "*", 1);
  // The main frame's browsers start a web engine, which refuses to run as root with its sandbox.
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  int failed = 0;
  failed |= RunMainFrameTests(argc, argv);
  failed |= RunSingleInstanceTests(argc, argv);
  return failed;
}
