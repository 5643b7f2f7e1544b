#pragma once

// A message box for widget tests: records every text and answers as told, without a modal loop.

#include <QStringList>

#include "chrome/message_box.h"

class RecordedMessageBox : public MessageBox {
 public:
  Answer Show(QWidget*, const QString& text, Icon, Buttons, Answer) override {
    texts << text;
    return answer;
  }
  QStringList texts;
  Answer answer = Answer::Ok;
};
