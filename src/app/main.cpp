// gleanpost: the reader's window.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/gleanpost_app.h"
#include "platform/allocator_settings.h"
#include "platform/paths.h"
#include "version.h"
#include "views/web_engine_environment.h"

namespace {

// The reader needs X11 for its saved window position, for raising itself on a second start
// and for placing its notifier; in a Wayland session XWayland provides it.
void ChooseDisplayPlatform() {
  if (std::getenv("QT_QPA_PLATFORM")) return;
  if (std::getenv("WAYLAND_DISPLAY") && std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "xcb", 1);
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
  // Two arenas and large blocks mapped on their own (the bodies of large feeds, and the item
  // pane's picture buffers made anew for each page): both are given back when freed, so neither
  // an update nor reading many pages grows the window for good (ui_update_bench,
  // item_page_bench).
  UseUpdateAllocatorSettings();
  CGleanpostApp app(argc, argv);
  if (!app.InitInstance()) return app.ExitCode();
  return app.exec();
}
