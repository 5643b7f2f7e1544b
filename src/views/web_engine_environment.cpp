#include "views/web_engine_environment.h"

#include <cstdlib>

#include <unistd.h>

#include <QCoreApplication>

namespace {

// --disable-gpu: the pages are items and plain web pages; drawn in software they look the same,
//   and the window loads no OpenGL stack (about 100 MB in the main process under a software GL).
// --renderer-process-limit=1: one renderer serves the item pane and the separate window.
// --no-unsandboxed-zygote: besides the renderers' zygote the engine starts a second one, without
//   their sandbox, to fork helper processes from. Drawing and the network run inside the main
//   process here, and the one helper a page may ask for (audio) is started directly either way,
//   so that zygote would wait unused all session (8 MB of the process tree); a helper that
//   needs it after all is launched directly instead.
// --no-short-builtin-calls: V8 copies its built-in functions (1.4 MB of code) into every
//   renderer to call them a little faster; the reader's own pages run no script at all.
constexpr char kChromiumFlags[] =
    "--disable-gpu --renderer-process-limit=1 --no-unsandboxed-zygote "
    "--js-flags=--no-short-builtin-calls";

}  // namespace

void ChooseWebEngineDefaults() {
  setenv("QT_QUICK_BACKEND", "software", 0);
  setenv("QT_XCB_GL_INTEGRATION", "none", 0);
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", kChromiumFlags, 0);
  // The engine refuses to start as root with its sandbox on; users are not root, and for them
  // the sandbox stays.
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  // The browsers' web engine shares its drawing context with the widgets.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
