#pragma once

// The one crossing between the program's code-page text (GB18030 bytes) and Qt's strings.

#include <string>
#include <string_view>

#include <QString>

QString ToQString(std::string_view codePageText);
std::string FromQString(const QString& text);
