// Linked into every widget test program, set up before its main runs: tests talk only to
// servers of their own on 127.0.0.1, so no proxy of the machine may stand in between; and the
// web engine that the main frame's browsers start runs without its sandbox only as root (it
// refuses to start as root otherwise), without a GPU, sharing OpenGL contexts as it asks to.

#include <cstdlib>

#include <unistd.h>

#include <QCoreApplication>

namespace {

struct QtTestEnvironment {
  QtTestEnvironment() {
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
      unsetenv(name);
    setenv("no_proxy", "*", 1);
    if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  }
};

const QtTestEnvironment environment;

}  // namespace
