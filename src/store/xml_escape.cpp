/*
 * Appends text to an XML string byte by byte, replacing markup characters and control characters
 * with references and copying the rest.
 */
#include "store/xml_escape.h"

void AppendXmlEscaped(std::string& out, std::string_view text, XmlControlChars controls) {
  static const char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '\t':
        out += "&#9;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative, and they
        // would be taken for control characters.
        if (static_cast<unsigned char>(c) >= 0x20) {
          out += c;
        } else if (controls == XmlControlChars::kAsReferences) {
          // Two digits are enough below 0x20: byte 0x1F becomes &#x1F;.
          out += "&#x";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
          out += ';';
        }
    }
  }
}
