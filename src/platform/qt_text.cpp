#include "platform/qt_text.h"

#include "platform/code_page.h"

QString ToQString(std::string_view codePageText) {
  return QString::fromStdString(AnsiToUtf8(codePageText));
}

std::string FromQString(const QString& text) { return Utf8ToAnsi(text.toStdString(), true); }
