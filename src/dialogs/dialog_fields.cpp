/*
 * Shared helpers for the channel dialogs and the wizard pages: they fill and translate the
 * interval list, check typed values and build small decorative widgets. The checks report through
 * Refuse, which warns first and then moves the focus, and their callers stop when a check fails.
 * The widgets made here belong to the parent passed in.
 */
#include "dialogs/dialog_fields.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "chrome/message_box.h"
#include "chrome/svg_icons.h"
#include "platform/code_page.h"
#include "platform/qt_text.h"
#include "platform/text.h"
#include "store/feed_address.h"
#include "store/store_texts.h"

namespace dialog_fields {

namespace {

// The row number is the combo position, so the order here ties FillIntervalCombo, IntervalPosition
// and IntervalMinutes together: position 3 shows "2小时" and gives 120.
const struct {
  const char* text;
  int minutes;
} kIntervals[kIntervalCount] = {
    {"15分钟", 15}, {"30分钟", 30}, {"1小时", 60},   {"2小时", 120},
    {"4小时", 240}, {"6小时", 360}, {"12小时", 720}, {"1天", 1440},
};

// Both defaults mean the same row and must change together: kIntervals[2] is the 60-minute entry.
constexpr int kDefaultPosition = 2;
constexpr int kDefaultMinutes = 60;

}  // namespace

void FillIntervalCombo(QComboBox* combo) {
  combo->clear();
  for (const auto& interval : kIntervals)
    combo->addItem(QString::fromUtf8(interval.text));
}

int IntervalPosition(int minutes) {
  for (int i = 0; i < kIntervalCount; ++i) {
    if (kIntervals[i].minutes == minutes) return i;
  }
  // An interval of 45 minutes, for example, shows as position 2, and reading that position back
  // gives 60.
  return kDefaultPosition;
}

int IntervalMinutes(int position) {
  if (position < 0 || position >= kIntervalCount) return kDefaultMinutes;
  return kIntervals[position].minutes;
}

void MakeDigitsOnly(QLineEdit* edit) {
  // The pattern also accepts an empty field and sets no upper bound, so the range is still checked
  // by ExchangeItemLimit. The edit owns the validator.
  edit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

QString ItemLimitMessage() {
  return QStringLiteral("请输入一个介于 %1 和 %2 之间的整数。").arg(kMinItems).arg(kMaxItems);
}

bool ExchangeItemLimit(QLineEdit* edit, int& value, MessageBox& messages, QWidget* parent) {
  bool ok = false;
  // toInt reports failure for an empty text and for a number too large for an int, so both end in
  // the range message.
  const int number = edit->text().trimmed().toInt(&ok);
  if (!ok || number < kMinItems || number > kMaxItems) {
    Refuse(messages, parent, ItemLimitMessage(), edit);
    return false;
  }
  // Written only on success; after a refusal the caller's old value stands.
  value = number;
  return true;
}

void Refuse(MessageBox& messages, QWidget* parent, const QString& text, QWidget* field) {
  messages.Warn(parent, text);
  if (!field) return;
  field->setFocus();
  // Another kind of field, such as an editable combo box, gets the focus without a selection.
  if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
}

bool RefuseControlChars(const std::string& name, MessageBox& messages, QWidget* parent,
                        QWidget* field) {
  if (!HasControlChars(name)) return false;
  Refuse(messages, parent, ToQString(store_texts::NameHasControlChars()), field);
  return true;
}

bool TakeTypedAddress(const std::string& typed, MessageBox& messages, QWidget* parent,
                      QLineEdit* addressEdit, QLineEdit* userEdit, QLineEdit* passwordEdit,
                      std::string& address, bool& movedCredentials) {
  movedCredentials = false;
  const std::string error = NormalizeFeedAddress(typed, address);
  if (!error.empty()) {
    Refuse(messages, parent, ToQString(error), addressEdit);
    return false;
  }
  // Credentials in the address go to their fields, never into the channel's address.
  AddressCredentials credentials;
  // An address without credentials is finished here, and the user and password fields keep what
  // they hold.
  if (!SplitAddressCredentials(address, credentials)) return true;
  movedCredentials = true;
  address = credentials.bare;
  addressEdit->setText(ToQString(address));
  userEdit->setText(ToQString(credentials.user));
  // With a user but no password in the address, the password field is left as it is. Password
  // bytes that are not valid UTF-8 are taken as code page text and converted.
  if (credentials.hasPassword)
    passwordEdit->setText(QString::fromStdString(IsValidUtf8(credentials.password)
                                                     ? credentials.password
                                                     : AnsiToUtf8(credentials.password)));
  return true;
}

QWidget* MakeRule(QWidget* parent) {
  auto* rule = new QFrame(parent);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  return rule;
}

QWidget* MakePicture(const QString& path, int width, int height, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(LoadSvgIcon(path).pixmap(QSize(width, height)));
  label->setFixedSize(width, height);
  return label;
}

}  // namespace dialog_fields
