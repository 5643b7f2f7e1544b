#pragma once

// Page 2 of the add-channel wizard ("频道属性"): the new channel's name (the feed's title to
// begin with), its group, its update interval and how many items it keeps, under the address
// that was fetched (the feed a web page named, or where a moved feed is now).

#include <functional>
#include <string>

#include <QStringList>
#include <QWizardPage>

class MessageBox;
class QComboBox;
class QLineEdit;

class CNewChPage2 : public QWizardPage {
  Q_OBJECT
 public:
  // `topLevelLabels` gives the texts of the tree's top-level nodes, in tree order.
  CNewChPage2(MessageBox& messages, std::function<QStringList()> topLevelLabels,
              QWidget* parent = nullptr);

  // Shown (always going forward): the interval chosen from m_nInterval, the group list filled
  // (each name once), the members shown in the controls.
  void OnSetActive();
  // Back: the name, the limit (range-checked: false keeps the page) and the group are read;
  // the interval is not.
  bool OnWizardBack();
  // Finish: as Back, then the interval; false keeps the page.
  bool OnWizardFinish();

  void initializePage() override { OnSetActive(); }
  bool validatePage() override { return OnWizardFinish(); }

  std::string m_strName;
  int m_nMaxItems = 500;
  std::string m_strGroup;
  int m_nItemCount = 0;      // items in the fetched feed; not shown
  int m_nInterval = 60;      // minutes; read from the list only at Finish
  std::string m_strAddress;  // the feed's address, shown; set by page 1

 private:
  void FillGroupList();
  void ShowMembers();
  bool ReadControls();

  MessageBox& m_messages;
  std::function<QStringList()> m_topLevelLabels;
  QLineEdit* m_editName;
  QComboBox* m_comboGroup;
  QComboBox* m_comboInterval;
  QLineEdit* m_editMaxItems;
  class QLabel* m_labelAddress;
  bool m_bShown = false;
};
