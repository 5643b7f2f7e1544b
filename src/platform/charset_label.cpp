/*
 * Turns the charset names that feeds and servers write into a kind and a converter name.
 * ContentTypeCharset cuts the raw value out of a Content-Type header, and LookupCharsetLabel
 * normalizes a label and finds it in a constant table by binary search. Neither keeps any state,
 * and both answer unusable input with an empty result instead of an error. Many labels share one
 * converter name, so a label's own spelling does not survive the lookup.
 */
#include "charset_label.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/text.h"

namespace {

// One row of the table. The label is the search key and must be in lower case without surrounding
// blanks, because the lookup normalizes only its input and compares byte for byte; a row with a
// capital letter could not be found.
struct Label {
  const char* label;
  CharsetKind kind;
  // Often a wider set than the label names: "iso-8859-1" and "ascii" give CP1252, "gb2312" gives
  // GB18030 and "euc-kr" gives CP949. Text that is declared by the narrow name but uses characters
  // of the wider one can then still be converted.
  const char* iconvName;
};

// Short names that keep the rows below to one line each. The kind and the converter name of a row
// must agree: U8 goes with "UTF-8" alone.
constexpr CharsetKind U8 = CharsetKind::kUtf8;
// Goes with "GB18030" in every row that has it, and no other kind names that converter.
constexpr CharsetKind CP = CharsetKind::kCodePage;
// The UTF-16 and UTF-32 rows. A label that gives no byte order, such as "utf-16" or "ucs-4", gets
// the little-endian converter.
constexpr CharsetKind W = CharsetKind::kWide;
constexpr CharsetKind O = CharsetKind::kOther;

// Sorted by label, for a binary search. The "replacement" labels of the standard (ISO-2022-KR,
// ISO-2022-CN, HZ-GB-2312) and x-user-defined are left out: such a feed is read as undeclared.
// A few GBK names browsers do not list (cp936, euc-cn, gb, windows-936) are added, because
// Chinese sites write them and they mean nothing else.
constexpr Label kLabels[] = {
    {"866", O, "IBM866"},
    {"ansi_x3.4-1968", O, "CP1252"},
    {"arabic", O, "ISO-8859-6"},
    {"ascii", O, "CP1252"},
    {"asmo-708", O, "ISO-8859-6"},
    {"big5", O, "BIG5-HKSCS"},
    {"big5-hkscs", O, "BIG5-HKSCS"},
    {"chinese", CP, "GB18030"},
    {"cn-big5", O, "BIG5-HKSCS"},
    {"cp1250", O, "CP1250"},
    {"cp1251", O, "CP1251"},
    {"cp1252", O, "CP1252"},
    {"cp1253", O, "CP1253"},
    {"cp1254", O, "CP1254"},
    {"cp1255", O, "CP1255"},
    {"cp1256", O, "CP1256"},
    {"cp1257", O, "CP1257"},
    {"cp1258", O, "CP1258"},
    {"cp819", O, "CP1252"},
    {"cp866", O, "IBM866"},
    {"cp936", CP, "GB18030"},
    {"csbig5", O, "BIG5-HKSCS"},
    {"cseuckr", O, "CP949"},
    {"cseucpkdfmtjapanese", O, "EUC-JP"},
    {"csgb2312", CP, "GB18030"},
    {"csibm866", O, "IBM866"},
    {"csiso2022jp", O, "ISO-2022-JP"},
    {"csiso58gb231280", CP, "GB18030"},
    {"csiso88596e", O, "ISO-8859-6"},
    {"csiso88596i", O, "ISO-8859-6"},
    {"csiso88598e", O, "ISO-8859-8"},
    {"csiso88598i", O, "ISO-8859-8"},
    {"csisolatin1", O, "CP1252"},
    {"csisolatin2", O, "ISO-8859-2"},
    {"csisolatin3", O, "ISO-8859-3"},
    {"csisolatin4", O, "ISO-8859-4"},
    {"csisolatin5", O, "CP1254"},
    {"csisolatin6", O, "ISO-8859-10"},
    {"csisolatin9", O, "ISO-8859-15"},
    {"csisolatinarabic", O, "ISO-8859-6"},
    {"csisolatincyrillic", O, "ISO-8859-5"},
    {"csisolatingreek", O, "ISO-8859-7"},
    {"csisolatinhebrew", O, "ISO-8859-8"},
    {"cskoi8r", O, "KOI8-R"},
    {"csksc56011987", O, "CP949"},
    {"csmacintosh", O, "MACINTOSH"},
    {"csshiftjis", O, "CP932"},
    {"csunicode", W, "UTF-16LE"},
    {"cyrillic", O, "ISO-8859-5"},
    {"dos-874", O, "CP874"},
    {"ecma-114", O, "ISO-8859-6"},
    {"ecma-118", O, "ISO-8859-7"},
    {"elot_928", O, "ISO-8859-7"},
    {"euc-cn", CP, "GB18030"},
    {"euc-jp", O, "EUC-JP"},
    {"euc-kr", O, "CP949"},
    {"gb", CP, "GB18030"},
    {"gb18030", CP, "GB18030"},
    {"gb2312", CP, "GB18030"},
    {"gb_2312", CP, "GB18030"},
    {"gb_2312-80", CP, "GB18030"},
    {"gbk", CP, "GB18030"},
    {"greek", O, "ISO-8859-7"},
    {"greek8", O, "ISO-8859-7"},
    {"hebrew", O, "ISO-8859-8"},
    {"ibm819", O, "CP1252"},
    {"ibm866", O, "IBM866"},
    {"iso-10646-ucs-2", W, "UTF-16LE"},
    {"iso-10646-ucs-4", W, "UTF-32LE"},
    {"iso-2022-jp", O, "ISO-2022-JP"},
    {"iso-8859-1", O, "CP1252"},
    {"iso-8859-10", O, "ISO-8859-10"},
    {"iso-8859-11", O, "CP874"},
    {"iso-8859-13", O, "ISO-8859-13"},
    {"iso-8859-14", O, "ISO-8859-14"},
    {"iso-8859-15", O, "ISO-8859-15"},
    {"iso-8859-16", O, "ISO-8859-16"},
    {"iso-8859-2", O, "ISO-8859-2"},
    {"iso-8859-3", O, "ISO-8859-3"},
    {"iso-8859-4", O, "ISO-8859-4"},
    {"iso-8859-5", O, "ISO-8859-5"},
    {"iso-8859-6", O, "ISO-8859-6"},
    {"iso-8859-6-e", O, "ISO-8859-6"},
    {"iso-8859-6-i", O, "ISO-8859-6"},
    {"iso-8859-7", O, "ISO-8859-7"},
    {"iso-8859-8", O, "ISO-8859-8"},
    {"iso-8859-8-e", O, "ISO-8859-8"},
    {"iso-8859-8-i", O, "ISO-8859-8"},
    {"iso-8859-9", O, "CP1254"},
    {"iso-ir-100", O, "CP1252"},
    {"iso-ir-101", O, "ISO-8859-2"},
    {"iso-ir-109", O, "ISO-8859-3"},
    {"iso-ir-110", O, "ISO-8859-4"},
    {"iso-ir-126", O, "ISO-8859-7"},
    {"iso-ir-127", O, "ISO-8859-6"},
    {"iso-ir-138", O, "ISO-8859-8"},
    {"iso-ir-144", O, "ISO-8859-5"},
    {"iso-ir-148", O, "CP1254"},
    {"iso-ir-149", O, "CP949"},
    {"iso-ir-157", O, "ISO-8859-10"},
    {"iso-ir-58", CP, "GB18030"},
    {"iso8859-1", O, "CP1252"},
    {"iso8859-10", O, "ISO-8859-10"},
    {"iso8859-11", O, "CP874"},
    {"iso8859-13", O, "ISO-8859-13"},
    {"iso8859-14", O, "ISO-8859-14"},
    {"iso8859-15", O, "ISO-8859-15"},
    {"iso8859-2", O, "ISO-8859-2"},
    {"iso8859-3", O, "ISO-8859-3"},
    {"iso8859-4", O, "ISO-8859-4"},
    {"iso8859-5", O, "ISO-8859-5"},
    {"iso8859-6", O, "ISO-8859-6"},
    {"iso8859-7", O, "ISO-8859-7"},
    {"iso8859-8", O, "ISO-8859-8"},
    {"iso8859-9", O, "CP1254"},
    {"iso88591", O, "CP1252"},
    {"iso885910", O, "ISO-8859-10"},
    {"iso885911", O, "CP874"},
    {"iso885913", O, "ISO-8859-13"},
    {"iso885914", O, "ISO-8859-14"},
    {"iso885915", O, "ISO-8859-15"},
    {"iso88592", O, "ISO-8859-2"},
    {"iso88593", O, "ISO-8859-3"},
    {"iso88594", O, "ISO-8859-4"},
    {"iso88595", O, "ISO-8859-5"},
    {"iso88596", O, "ISO-8859-6"},
    {"iso88597", O, "ISO-8859-7"},
    {"iso88598", O, "ISO-8859-8"},
    {"iso88599", O, "CP1254"},
    {"iso_8859-1", O, "CP1252"},
    {"iso_8859-15", O, "ISO-8859-15"},
    {"iso_8859-1:1987", O, "CP1252"},
    {"iso_8859-2", O, "ISO-8859-2"},
    {"iso_8859-2:1987", O, "ISO-8859-2"},
    {"iso_8859-3", O, "ISO-8859-3"},
    {"iso_8859-3:1988", O, "ISO-8859-3"},
    {"iso_8859-4", O, "ISO-8859-4"},
    {"iso_8859-4:1988", O, "ISO-8859-4"},
    {"iso_8859-5", O, "ISO-8859-5"},
    {"iso_8859-5:1988", O, "ISO-8859-5"},
    {"iso_8859-6", O, "ISO-8859-6"},
    {"iso_8859-6:1987", O, "ISO-8859-6"},
    {"iso_8859-7", O, "ISO-8859-7"},
    {"iso_8859-7:1987", O, "ISO-8859-7"},
    {"iso_8859-8", O, "ISO-8859-8"},
    {"iso_8859-8:1988", O, "ISO-8859-8"},
    {"iso_8859-9", O, "CP1254"},
    {"iso_8859-9:1989", O, "CP1254"},
    {"koi", O, "KOI8-R"},
    {"koi8", O, "KOI8-R"},
    {"koi8-r", O, "KOI8-R"},
    {"koi8-ru", O, "KOI8-U"},
    {"koi8-u", O, "KOI8-U"},
    {"koi8_r", O, "KOI8-R"},
    {"korean", O, "CP949"},
    {"ks_c_5601-1987", O, "CP949"},
    {"ks_c_5601-1989", O, "CP949"},
    {"ksc5601", O, "CP949"},
    {"ksc_5601", O, "CP949"},
    {"l1", O, "CP1252"},
    {"l2", O, "ISO-8859-2"},
    {"l3", O, "ISO-8859-3"},
    {"l4", O, "ISO-8859-4"},
    {"l5", O, "CP1254"},
    {"l6", O, "ISO-8859-10"},
    {"l9", O, "ISO-8859-15"},
    {"latin1", O, "CP1252"},
    {"latin2", O, "ISO-8859-2"},
    {"latin3", O, "ISO-8859-3"},
    {"latin4", O, "ISO-8859-4"},
    {"latin5", O, "CP1254"},
    {"latin6", O, "ISO-8859-10"},
    {"logical", O, "ISO-8859-8"},
    {"mac", O, "MACINTOSH"},
    {"macintosh", O, "MACINTOSH"},
    {"ms932", O, "CP932"},
    {"ms_kanji", O, "CP932"},
    {"shift-jis", O, "CP932"},
    {"shift_jis", O, "CP932"},
    {"sjis", O, "CP932"},
    {"sun_eu_greek", O, "ISO-8859-7"},
    {"tis-620", O, "CP874"},
    {"ucs-2", W, "UTF-16LE"},
    {"ucs-4", W, "UTF-32LE"},
    {"unicode", W, "UTF-16LE"},
    {"unicode-1-1-utf-8", U8, "UTF-8"},
    {"unicode11utf8", U8, "UTF-8"},
    {"unicode20utf8", U8, "UTF-8"},
    {"unicodefeff", W, "UTF-16LE"},
    {"unicodefffe", W, "UTF-16BE"},
    {"us-ascii", O, "CP1252"},
    {"utf-16", W, "UTF-16LE"},
    {"utf-16be", W, "UTF-16BE"},
    {"utf-16le", W, "UTF-16LE"},
    {"utf-32", W, "UTF-32LE"},
    {"utf-32be", W, "UTF-32BE"},
    {"utf-32le", W, "UTF-32LE"},
    {"utf-8", U8, "UTF-8"},
    {"utf8", U8, "UTF-8"},
    {"visual", O, "ISO-8859-8"},
    {"windows-1250", O, "CP1250"},
    {"windows-1251", O, "CP1251"},
    {"windows-1252", O, "CP1252"},
    {"windows-1253", O, "CP1253"},
    {"windows-1254", O, "CP1254"},
    {"windows-1255", O, "CP1255"},
    {"windows-1256", O, "CP1256"},
    {"windows-1257", O, "CP1257"},
    {"windows-1258", O, "CP1258"},
    {"windows-31j", O, "CP932"},
    {"windows-874", O, "CP874"},
    {"windows-936", CP, "GB18030"},
    {"windows-949", O, "CP949"},
    {"x-cp1250", O, "CP1250"},
    {"x-cp1251", O, "CP1251"},
    {"x-cp1252", O, "CP1252"},
    {"x-cp1253", O, "CP1253"},
    {"x-cp1254", O, "CP1254"},
    {"x-cp1255", O, "CP1255"},
    {"x-cp1256", O, "CP1256"},
    {"x-cp1257", O, "CP1257"},
    {"x-cp1258", O, "CP1258"},
    {"x-euc-jp", O, "EUC-JP"},
    {"x-gbk", CP, "GB18030"},
    {"x-mac-cyrillic", O, "MAC-CYRILLIC"},
    {"x-mac-roman", O, "MACINTOSH"},
    {"x-mac-ukrainian", O, "MAC-CYRILLIC"},
    {"x-sjis", O, "CP932"},
    {"x-unicode20utf8", U8, "UTF-8"},
    {"x-x-big5", O, "BIG5-HKSCS"},
};

// Compares a row with a bare key, in the argument order std::lower_bound uses. The order is that
// of the bytes, not of numbers: '-' comes before the digits, these before ':', then '_' and the
// small letters. So "iso-8859-16" stands before "iso-8859-2", and "iso_8859-15" before
// "iso_8859-1:1987". A new row has to go where this order puts it, or the search may miss it and
// its neighbours.
bool LabelLess(const Label& a, std::string_view b) { return std::string_view(a.label) < b; }

}  // namespace

// Blanks around the label and the case of its letters do not matter: " GB2312\r\n" is looked up as
// "gb2312" and gives the GB18030 row. An empty or unlisted label gives a default-constructed
// Charset.
Charset LookupCharsetLabel(std::string_view label) {
  const std::string key = AsciiToLower(Trim(label, " \t\r\n\f"));
  const auto end = std::end(kLabels);
  const auto found = std::lower_bound(std::begin(kLabels), end, std::string_view(key), LabelLess);
  // The search yields the first row not less than the key, which need not be equal to it: "utf-7"
  // lands on "utf-8", and an empty key on "866". A key beyond the last row yields `end`, which has
  // to be tested first because it must not be dereferenced.
  if (found == end || key != found->label) return Charset();
  return Charset{found->kind, found->iconvName};
}

// Returns a view into `contentType`, valid only as long as the caller's text is. The first charset
// parameter decides, even when its value is empty. The letters keep their case, which
// LookupCharsetLabel folds itself. For example, in `text/xml; Charset="GBK" ; x=1` the parameter
// starts at 10 and its value at 18; cut at the next ';', trimmed and unquoted, it is GBK.
std::string_view ContentTypeCharset(std::string_view contentType) {
  size_t pos = 0;
  // Each parameter is looked for behind a ';', so the media type itself is never taken for one.
  while ((pos = contentType.find(';', pos)) != std::string_view::npos) {
    ++pos;
    while (pos < contentType.size() && (contentType[pos] == ' ' || contentType[pos] == '\t'))
      ++pos;
    // The name must stand right at the parameter's start, so "x-charset=" does not match. `pos` is
    // already past this ';', so the next search moves on to the following one. After a trailing
    // ';' it equals the size, where substr still gives an empty view.
    if (!StartsWithNoCase(contentType.substr(pos), "charset=")) continue;
    std::string_view value = contentType.substr(pos + 8);
    value = value.substr(0, value.find(';'));
    // Blanks before the next ';' go first, since otherwise the closing quote would not be the last
    // character for the test below.
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
      value.remove_suffix(1);
    // Only a matching pair is removed. The size test keeps a lone quote, which is both front and
    // back, from passing as a pair; a value of just two quotes becomes empty.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  // No charset parameter gives the same empty view as an empty value, so a caller cannot tell the
  // two apart by size.
  return std::string_view();
}
