#pragma once

// The application object: what outlives every window (the settings record, the profile, the
// single-instance socket, the reader's lock on its state folder) and the start-up that makes
// sure only one reader runs per user and state folder.

#include <memory>
#include <string>

#include <QApplication>

#include "chrome/message_box.h"
#include "platform/qt_profile.h"
#include "platform/reader_lock.h"
#include "platform/single_instance.h"
#include "platform/state_folder_profile.h"
#include "store/app_settings.h"

class CMainFrame;
class QSocketNotifier;

class CGleanpostApp : public QApplication {
  Q_OBJECT
 public:
  CGleanpostApp(int& argc, char** argv);
  ~CGleanpostApp() override;

  // False: end at once (another reader was woken or holds the state folder, the user gave up
  // waiting for it, or the window could not be made), with ExitCode().
  bool InitInstance();
  int ExitCode() const { return m_exitCode; }

  AppSettings m_settings;

 private:
  // Takes the state folder's lock before anything of the folder is read: waits while a command
  // of the tool holds it. False when the reader is not to start.
  bool TakeStateFolder(const std::string& dir);
  void InstallSignalHandlers();
  void OnSignal();

  std::unique_ptr<SingleInstance> m_instance;
  ReaderLock m_readerLock;
  std::unique_ptr<QtProfile> m_profile;
  std::unique_ptr<StateFolderProfile> m_folderProfile;  // what the frame reads and writes
  QtMessageBox m_messages;
  std::unique_ptr<CMainFrame> m_pMainFrame;
  QSocketNotifier* m_signalNotifier = nullptr;
  // A signal that came while the frame was being made; it is honoured once the frame is up.
  bool m_closeAsked = false;
  bool m_frameUp = false;
  int m_exitCode = 0;
};
