#pragma once

// Modal questions and warnings go through this interface, so tests can answer them without a
// modal loop. The real one is QMessageBox; every box is titled "提示".

#include <QString>

class QWidget;

class MessageBox {
 public:
  enum class Icon { Information, Warning, Question };
  enum class Buttons { Ok, YesNo, OkCancel };
  enum class Answer { Ok, Cancel, Yes, No };

  virtual ~MessageBox() = default;
  // Shows `text` and returns the button chosen; `defaultAnswer` is the button Enter presses.
  virtual Answer Show(QWidget* parent, const QString& text, Icon icon, Buttons buttons,
                      Answer defaultAnswer) = 0;

  Answer Warn(QWidget* parent, const QString& text) {
    return Show(parent, text, Icon::Warning, Buttons::Ok, Answer::Ok);
  }
};

// QMessageBox, with the title "提示".
class QtMessageBox : public MessageBox {
 public:
  Answer Show(QWidget* parent, const QString& text, Icon icon, Buttons buttons,
              Answer defaultAnswer) override;
};
