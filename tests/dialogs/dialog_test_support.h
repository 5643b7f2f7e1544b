#pragma once

// What the dialog and wizard tests share: a message box that records what it was asked and
// gives a chosen answer, and code-page text from UTF-8 literals.

#include <string>

#include <QStringList>
#include <QWidget>

#include "chrome/message_box.h"
#include "platform/code_page.h"

class RecordingMessageBox : public MessageBox {
 public:
  Answer Show(QWidget*, const QString& text, Icon icon, Buttons buttons,
              Answer defaultAnswer) override {
    texts << text;
    lastIcon = icon;
    lastButtons = buttons;
    lastDefault = defaultAnswer;
    return answer ? *answer : defaultAnswer;
  }

  QStringList texts;
  Icon lastIcon = Icon::Information;
  Buttons lastButtons = Buttons::Ok;
  Answer lastDefault = Answer::Ok;
  const Answer* answer = nullptr;  // null: the default button
};

inline std::string Cp(const char* utf8) { return Utf8ToAnsi(utf8, true); }

// A dialog's control by its object name; the test stops when there is none.
template <typename T>
T* Child(QWidget& dialog, const char* name) {
  T* child = dialog.findChild<T*>(QString::fromLatin1(name));
  if (!child) qFatal("no control %s", name);
  return child;
}
