#include "app/gleanpost_app.h"

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTranslator>

#include "app/state_folder_wait.h"
#include "fetch/frame_messages.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "shell/main_frame.h"

namespace {

// Written by the signal handler, read by the user-interface thread: the only safe way out of a
// signal handler into Qt.
int g_signalPipe[2] = {-1, -1};

void HandleSignal(int signalNumber) {
  const char byte = static_cast<char>(signalNumber);
  [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
}

// The tray icon's left-button release: a later start asks the running reader to show itself.
constexpr intptr_t kLeftButtonUp = 514;

}  // namespace

CGleanpostApp::CGleanpostApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Gleanpost"));
  setOrganizationName(QStringLiteral("Morv"));
  // No application display name: Qt would append " — 砾舟RSS阅读器" to every window title, and
  // the titles of the dialogs and the browser window are exactly their own texts.
  // The interface is Chinese, and so are the web engine's own pages (its error pages).
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  setDesktopFileName(QStringLiteral("gleanpost"));
  setQuitOnLastWindowClosed(false);  // the frame ends the program once everything is saved
}

CGleanpostApp::~CGleanpostApp() { m_pMainFrame.reset(); }

bool CGleanpostApp::InitInstance() {
  // Qt's own buttons and dialogs speak Chinese too.
  auto* translator = new QTranslator(this);
  if (translator->load(QStringLiteral("qtbase_zh_CN"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installTranslator(translator);

  const std::string stateDir = GetAppDir();
  m_instance = std::make_unique<SingleInstance>(QString::fromStdString(stateDir));
  switch (m_instance->Claim(WM_TRAYNOTIFY, 0, kLeftButtonUp)) {
    case InstanceClaim::kHandedOver:
      return false;
    case InstanceClaim::kOtherSession:
      TellFolderInUse(stateDir, m_messages);
      m_exitCode = 1;
      return false;
    case InstanceClaim::kFirst:
      break;
  }

  EnsureDirectory(stateDir);
  if (!TakeStateFolder(stateDir)) return false;
  // Only now, as the one reader of this folder: what a crash left half-written goes.
  if (m_readerLock.Held()) {
    RemoveStaleTempFiles(stateDir);
    RemoveStaleTempFiles(GetDataDir());
  }

  // Before the frame: its start-up update may already write files while the window is being
  // made, and a SIGTERM then must still save and end cleanly rather than kill.
  InstallSignalHandlers();
  m_profile = std::make_unique<QtProfile>();
  m_folderProfile = std::make_unique<StateFolderProfile>(*m_profile, stateDir);
  m_pMainFrame = std::make_unique<CMainFrame>(m_settings, *m_folderProfile, m_messages);
  const FramePlacement placement = m_pMainFrame->LoadFrameState();
  if (!m_pMainFrame->Create()) return false;
  m_pMainFrame->ShowWithPlacement(placement);

  connect(m_instance.get(), &SingleInstance::messageReceived, m_pMainFrame.get(),
          [this](int msg, qintptr wParam, qintptr lParam) {
            FrameMessage message;
            message.msg = msg;
            message.wParam = wParam;
            message.lParam = lParam;
            m_pMainFrame->SendToFrame(std::move(message));
          });
  connect(m_pMainFrame.get(), &CMainFrame::closed, this, &QCoreApplication::quit,
          Qt::QueuedConnection);
  // The end of the desktop session closes the reader as its close box does.
  connect(this, &QGuiApplication::commitDataRequest, m_pMainFrame.get(),
          [this](QSessionManager&) { m_pMainFrame->SaveAndClose(); });
  m_frameUp = true;
  if (m_closeAsked)
    QMetaObject::invokeMethod(m_pMainFrame.get(), &CMainFrame::SaveAndClose, Qt::QueuedConnection);
  return true;
}

bool CGleanpostApp::TakeStateFolder(const std::string& dir) {
  // A folder in which the lock file can be neither made nor opened cannot be written either;
  // the frame says so once it is up.
  if (m_readerLock.TryAcquire(dir) == ReaderLockState::kHeld) {
    // Held by a reader this start could not wake: one of another session.
    if (LockHoldingReader(dir) != 0) {
      TellFolderInUse(dir, m_messages);
      m_exitCode = 1;
      return false;
    }
    switch (WaitForStateFolder(m_readerLock, dir, m_messages)) {
      case StateFolderWait::kTaken:
        break;
      case StateFolderWait::kGivenUp:
        return false;
      case StateFolderWait::kReaderHolds:
        m_exitCode = 1;
        return false;
    }
  }
  m_readerLock.MarkAsReader();
  return true;
}

void CGleanpostApp::InstallSignalHandlers() {
  if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  m_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
  connect(m_signalNotifier, &QSocketNotifier::activated, this, &CGleanpostApp::OnSignal);
  struct sigaction action = {};
  action.sa_handler = HandleSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
    sigaction(signalNumber, &action, nullptr);
}

void CGleanpostApp::OnSignal() {
  char bytes[16];
  while (read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
  }
  if (m_frameUp)
    m_pMainFrame->SaveAndClose();
  else
    m_closeAsked = true;
}
