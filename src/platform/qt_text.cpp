/*
 * Converts between code-page text and QString by way of UTF-8.
 */
#include "platform/qt_text.h"

#include "platform/code_page.h"

QString ToQString(std::string_view codePageText) {
  return QString::fromStdString(AnsiToUtf8(codePageText));
}

std::string FromQString(const QString& text) { return Utf8ToAnsi(text.toStdString(), true); }

QString WithoutBidiControls(QString text) {
  // Both ranges lie below the surrogates, so single UTF-16 units can be tested.
  text.removeIf([](QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
  });
  return text;
}
