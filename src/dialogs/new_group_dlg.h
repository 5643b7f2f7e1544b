#pragma once

// "新建频道组": asks for a new group's name. OK closes only with a name that is trimmed, not
// empty and unlike every top-level node's label.

#include <functional>
#include <string>

#include <QDialog>

class MessageBox;
class QLineEdit;

class CNewGroupDlg : public QDialog {
  Q_OBJECT
 public:
  // `isTopLevelLabel` tells whether a top-level node of the tree bears the label, byte for byte.
  CNewGroupDlg(MessageBox& messages, std::function<bool(const std::string&)> isTopLevelLabel,
               QWidget* parent = nullptr);

  void accept() override;

  std::string m_strName;

 private:
  MessageBox& m_messages;
  std::function<bool(const std::string&)> m_isTopLevelLabel;
  QLineEdit* m_editName;
};
