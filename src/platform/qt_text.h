#pragma once

// The one crossing between the program's code-page text (GB18030 bytes) and Qt's strings.

#include <string>
#include <string_view>

#include <QString>

QString ToQString(std::string_view codePageText);
std::string FromQString(const QString& text);

// The text as a feed's name or title is shown: without the bidirectional controls
// (U+202A-202E, U+2066-2069), as WithoutBidiControls (platform/text.h) does for code-page text.
QString WithoutBidiControls(QString text);
