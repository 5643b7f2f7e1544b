#pragma once

// The application object: what outlives every window (the settings record, the profile, the
// single-instance socket, the reader's lock on its state folder) and the start-up that makes
// sure only one reader runs per user and state folder.

#include <memory>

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

  // False: end at once (another reader was woken, or the window could not be made).
  bool InitInstance();

  AppSettings m_settings;

 private:
  void InstallSignalHandlers();
  void OnSignal();

  std::unique_ptr<SingleInstance> m_instance;
  ReaderLock m_readerLock;
  std::unique_ptr<QtProfile> m_profile;
  std::unique_ptr<StateFolderProfile> m_folderProfile;  // what the frame reads and writes
  QtMessageBox m_messages;
  std::unique_ptr<CMainFrame> m_pMainFrame;
  QSocketNotifier* m_signalNotifier = nullptr;
};
