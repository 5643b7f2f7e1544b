/*
 * Shows a modal QMessageBox and translates between Qt's button values and the interface's own
 * Answer. Show sets up the box, waits in exec until the user chooses, and maps the result back.
 */
#include "chrome/message_box.h"

#include <QMessageBox>

namespace {

QMessageBox::StandardButton ToStandard(MessageBox::Answer answer) {
  switch (answer) {
    case MessageBox::Answer::Ok:
      return QMessageBox::Ok;
    case MessageBox::Answer::Cancel:
      return QMessageBox::Cancel;
    case MessageBox::Answer::Yes:
      return QMessageBox::Yes;
    case MessageBox::Answer::No:
      return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

}  // namespace

MessageBox::Answer QtMessageBox::Show(QWidget* parent, const QString& text, Icon icon,
                                      Buttons buttons, Answer defaultAnswer) {
  QMessageBox box(parent);
  box.setWindowTitle(QStringLiteral("提示"));
  box.setText(text);
  // Any icon other than Warning or Question is shown as Information.
  box.setIcon(icon == Icon::Warning    ? QMessageBox::Warning
              : icon == Icon::Question ? QMessageBox::Question
                                       : QMessageBox::Information);
  switch (buttons) {
    case Buttons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case Buttons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case Buttons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
  }
  // Must follow setStandardButtons: Qt looks the default up among the buttons the box already has.
  box.setDefaultButton(ToStandard(defaultAnswer));
  switch (box.exec()) {
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    case QMessageBox::Cancel:
      return Answer::Cancel;
    default:
      // Ok arrives here, as does any unexpected result; a Yes/No box then answers No, so only an
      // explicit Yes counts as consent.
      return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
  }
}
