#pragma once

// The address box of a browser frame: an editable drop-down list of addresses in a flat look.
// While the user types, the first entry that begins with the typed text (ignoring case) is
// filled in, its remainder selected so that typing on replaces it; Backspace and Delete never
// fill anything in.

#include <QComboBox>
#include <QString>

class CAddressComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit CAddressComboBox(QWidget* parent = nullptr);

  // Appends `url` to the list, also when the list holds it already.
  void AppendUrl(const QString& url);

  int m_bAutoComplete = 1;

 signals:
  // The user chose an entry from the list.
  void urlChosen(const QString& url);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void OnEditChange(const QString& text);
  void ApplyLook();
};
