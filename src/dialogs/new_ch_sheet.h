#pragma once

// The add-channel wizard: page 1 (the address, downloaded and parsed) and page 2 (name, group,
// interval, item limit), with Back, Next, Finish and Cancel. It changes nothing itself: after
// Finish the caller reads the pages' members and stores the channel.

#include <functional>

#include <QStringList>
#include <QWizard>

#include "store/app_settings.h"
#include "store/channel_entry.h"

class CNewChPage1;
class CNewChPage2;
class MessageBox;

class CNewChSheet : public QWizard {
  Q_OBJECT
 public:
  static constexpr int ID_WIZFINISH = 12325;
  static constexpr int IDCANCEL = 2;

  // Page 2 starts with the settings' default interval and item limit. `entries` and
  // `topLevelLabels` describe the channel tree (see the pages).
  CNewChSheet(QWidget* parent, int selectPage, MessageBox& messages, const AppSettings& settings,
              const ChannelEntries& entries, std::function<QStringList()> topLevelLabels);

  // Runs the wizard modally: ID_WIZFINISH when it ended with Finish, else IDCANCEL.
  int DoModal();

  // Finish on page 1 is page 1's own (download first); on page 2 it checks and ends.
  void accept() override;
  // Back from page 2, which checks its item limit first; page 1 is then shown afresh.
  void GoBack();

  CNewChPage1* m_page1;  // owned by the wizard, like every page
  CNewChPage2* m_page2;

 private:
  void OnPageChanged(int id);
};
