// gleanpost: the reader's window.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include <QCoreApplication>

#include "app/gleanpost_app.h"
#include "platform/allocator_settings.h"
#include "platform/paths.h"
#include "version.h"

namespace {

// The reader needs X11 for its saved window position, for raising itself on a second start
// and for placing its notifier; in a Wayland session XWayland provides it.
void ChooseDisplayPlatform() {
  if (std::getenv("QT_QPA_PLATFORM")) return;
  if (std::getenv("WAYLAND_DISPLAY") && std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "xcb", 1);
}

// The pages the reader shows are items and plain web pages: drawn in software they look the
// same, and the window no longer loads an OpenGL stack (about 100 MB in the main process under
// a software GL). One renderer process serves both browsers. Whatever the user set stands.
void ChooseWebEngineDefaults() {
  setenv("QT_QUICK_BACKEND", "software", 0);
  setenv("QT_XCB_GL_INTEGRATION", "none", 0);
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --renderer-process-limit=1", 0);
}

// Also the source of the manual page's options (help2man reads it at build time).
const char kHelp[] =
    "砾舟RSS阅读器: RSS 与 Atom 新闻频道的桌面阅读器\n"
    "\n"
    "用法: gleanpost [--home DIR]\n"
    "\n"
    "选项:\n"
    "  --home DIR             状态文件夹 (config.xml、Data/ 与 menu.xml 所在处);\n"
    "                         没有时用环境变量 GLEANPOST_HOME\n"
    "  --help                 显示本帮助\n"
    "  --version              显示版本\n"
    "\n"
    "同一状态文件夹上的阅读器已在运行时, 再次启动只把它的窗口带到前台。\n";

int Usage() {
  std::fputs("用法: gleanpost [--home DIR]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--home") == 0) {
      if (i + 1 >= argc) return Usage();
      SetAppDirOverride(argv[++i]);
    } else if (std::strncmp(argv[i], "--home=", 7) == 0) {
      SetAppDirOverride(argv[i] + 7);
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("gleanpost %s\n", GLEANPOST_VERSION);
      return 0;
    }
  }
  ChooseDisplayPlatform();
  ChooseWebEngineDefaults();
  UseUpdateAllocatorSettings();
  // The web engine refuses to start as root with its sandbox on; users are not root, and for
  // them the sandbox stays.
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  // The browsers' web engine shares its drawing context with the widgets.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  CGleanpostApp app(argc, argv);
  if (!app.InitInstance()) return app.ExitCode();
  return app.exec();
}
