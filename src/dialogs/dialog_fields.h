#pragma once

// What the wizard and the dialogs share: the interval list, the item-limit field with its range
// check, and the warnings they show.

#include <string>

#include <QString>

class MessageBox;
class QComboBox;
class QLineEdit;
class QWidget;

namespace dialog_fields {

constexpr int kIntervalCount = 8;
constexpr int kMinItems = 10;
constexpr int kMaxItems = 1000;

// The eight entries "15分钟" … "1天", in list order.
void FillIntervalCombo(QComboBox* combo);
// The list position of `minutes`; a value that is not one of the eight gives position 2 (1小时).
int IntervalPosition(int minutes);
// The minutes of a list position; no selection (or any other position) gives 60.
int IntervalMinutes(int position);

// A field that takes digits only.
void MakeDigitsOnly(QLineEdit* edit);
// Reads a whole number from 10 to 1000 out of `edit` into `value`. Anything else is refused
// with the range message, the focus goes to the field and false is returned.
bool ExchangeItemLimit(QLineEdit* edit, int& value, MessageBox& messages, QWidget* parent);
QString ItemLimitMessage();

// A warning titled "提示"; then the focus goes to `field` (its text selected, for an edit).
void Refuse(MessageBox& messages, QWidget* parent, const QString& text, QWidget* field);

// A name (code page) with a line break, a tab or another control character is refused, as
// Refuse does, with the one message every place that takes a name gives; true when it was.
bool RefuseControlChars(const std::string& name, MessageBox& messages, QWidget* parent,
                        QWidget* field);

// The address typed, as people write it ("HTTP://x", "feed://x", a bare "x/y"), into `address`;
// credentials written into it go to the user and password fields, and the address field shows
// it bare. An address of another scheme is refused as Refuse does; false then. `movedCredentials`
// says whether the address held any.
bool TakeTypedAddress(const std::string& typed, MessageBox& messages, QWidget* parent,
                      QLineEdit* addressEdit, QLineEdit* userEdit, QLineEdit* passwordEdit,
                      std::string& address, bool& movedCredentials);

// A sunken horizontal rule above a dialog's buttons.
QWidget* MakeRule(QWidget* parent);
// One of our pictures (":/icons/...") at a fixed size, as a label.
QWidget* MakePicture(const QString& path, int width, int height, QWidget* parent);

}  // namespace dialog_fields
