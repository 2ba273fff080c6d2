/*
 * Decodes the bytes of an answer into UTF-8 and prepares the small texts that go with it. In
 * decode_body, charset_of takes the charset out of the header, encoding_for_label turns it into an
 * encoding name through a sorted table, and that name selects a decoder written here or, for the
 * names in kIconvNames, the iconv library. The decoders answer malformed input with U+FFFD instead
 * of an error, so a caller gets text in either case. The other public functions are independent
 * helpers, and nothing but constant tables is shared between calls.
 */
#include "linkedin_text.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include <fmt/format.h>

namespace pylo::shell {
namespace {

// One row of the look-up table. The label must be in lower case, because the key is lowered before
// the search; the encoding name is compared letter for letter in decode_body and kIconvNames, so
// its spelling has to agree there.
struct Label {
  std::string_view label;
  std::string_view encoding;
};

// The WHATWG Encoding Standard's labels, sorted for the look-up.
constexpr auto kLabels = [] {
  // The size must equal the number of rows. A larger one would leave blank rows, and an empty
  // label would then match one of them instead of being unknown.
  std::array<Label, 228> table = {{
      {"unicode-1-1-utf-8", "UTF-8"},
      {"unicode11utf8", "UTF-8"},
      {"unicode20utf8", "UTF-8"},
      {"utf-8", "UTF-8"},
      {"utf8", "UTF-8"},
      {"x-unicode20utf8", "UTF-8"},
      {"866", "IBM866"},
      {"cp866", "IBM866"},
      {"csibm866", "IBM866"},
      {"ibm866", "IBM866"},
      {"csisolatin2", "ISO-8859-2"},
      {"iso-8859-2", "ISO-8859-2"},
      {"iso-ir-101", "ISO-8859-2"},
      {"iso8859-2", "ISO-8859-2"},
      {"iso88592", "ISO-8859-2"},
      {"iso_8859-2", "ISO-8859-2"},
      {"iso_8859-2:1987", "ISO-8859-2"},
      {"l2", "ISO-8859-2"},
      {"latin2", "ISO-8859-2"},
      {"csisolatin3", "ISO-8859-3"},
      {"iso-8859-3", "ISO-8859-3"},
      {"iso-ir-109", "ISO-8859-3"},
      {"iso8859-3", "ISO-8859-3"},
      {"iso88593", "ISO-8859-3"},
      {"iso_8859-3", "ISO-8859-3"},
      {"iso_8859-3:1988", "ISO-8859-3"},
      {"l3", "ISO-8859-3"},
      {"latin3", "ISO-8859-3"},
      {"csisolatin4", "ISO-8859-4"},
      {"iso-8859-4", "ISO-8859-4"},
      {"iso-ir-110", "ISO-8859-4"},
      {"iso8859-4", "ISO-8859-4"},
      {"iso88594", "ISO-8859-4"},
      {"iso_8859-4", "ISO-8859-4"},
      {"iso_8859-4:1988", "ISO-8859-4"},
      {"l4", "ISO-8859-4"},
      {"latin4", "ISO-8859-4"},
      {"csisolatincyrillic", "ISO-8859-5"},
      {"cyrillic", "ISO-8859-5"},
      {"iso-8859-5", "ISO-8859-5"},
      {"iso-ir-144", "ISO-8859-5"},
      {"iso8859-5", "ISO-8859-5"},
      {"iso88595", "ISO-8859-5"},
      {"iso_8859-5", "ISO-8859-5"},
      {"iso_8859-5:1988", "ISO-8859-5"},
      {"arabic", "ISO-8859-6"},
      {"asmo-708", "ISO-8859-6"},
      {"csiso88596e", "ISO-8859-6"},
      {"csiso88596i", "ISO-8859-6"},
      {"csisolatinarabic", "ISO-8859-6"},
      {"ecma-114", "ISO-8859-6"},
      {"iso-8859-6", "ISO-8859-6"},
      {"iso-8859-6-e", "ISO-8859-6"},
      {"iso-8859-6-i", "ISO-8859-6"},
      {"iso-ir-127", "ISO-8859-6"},
      {"iso8859-6", "ISO-8859-6"},
      {"iso88596", "ISO-8859-6"},
      {"iso_8859-6", "ISO-8859-6"},
      {"iso_8859-6:1987", "ISO-8859-6"},
      {"csisolatingreek", "ISO-8859-7"},
      {"ecma-118", "ISO-8859-7"},
      {"elot_928", "ISO-8859-7"},
      {"greek", "ISO-8859-7"},
      {"greek8", "ISO-8859-7"},
      {"iso-8859-7", "ISO-8859-7"},
      {"iso-ir-126", "ISO-8859-7"},
      {"iso8859-7", "ISO-8859-7"},
      {"iso88597", "ISO-8859-7"},
      {"iso_8859-7", "ISO-8859-7"},
      {"iso_8859-7:1987", "ISO-8859-7"},
      {"sun_eu_greek", "ISO-8859-7"},
      {"csiso88598e", "ISO-8859-8"},
      {"csisolatinhebrew", "ISO-8859-8"},
      {"hebrew", "ISO-8859-8"},
      {"iso-8859-8", "ISO-8859-8"},
      {"iso-8859-8-e", "ISO-8859-8"},
      {"iso-ir-138", "ISO-8859-8"},
      {"iso8859-8", "ISO-8859-8"},
      {"iso88598", "ISO-8859-8"},
      {"iso_8859-8", "ISO-8859-8"},
      {"iso_8859-8:1988", "ISO-8859-8"},
      {"visual", "ISO-8859-8"},
      {"csiso88598i", "ISO-8859-8-I"},
      {"iso-8859-8-i", "ISO-8859-8-I"},
      {"logical", "ISO-8859-8-I"},
      {"csisolatin6", "ISO-8859-10"},
      {"iso-8859-10", "ISO-8859-10"},
      {"iso-ir-157", "ISO-8859-10"},
      {"iso8859-10", "ISO-8859-10"},
      {"iso885910", "ISO-8859-10"},
      {"l6", "ISO-8859-10"},
      {"latin6", "ISO-8859-10"},
      {"iso-8859-13", "ISO-8859-13"},
      {"iso8859-13", "ISO-8859-13"},
      {"iso885913", "ISO-8859-13"},
      {"iso-8859-14", "ISO-8859-14"},
      {"iso8859-14", "ISO-8859-14"},
      {"iso885914", "ISO-8859-14"},
      {"csisolatin9", "ISO-8859-15"},
      {"iso-8859-15", "ISO-8859-15"},
      {"iso8859-15", "ISO-8859-15"},
      {"iso885915", "ISO-8859-15"},
      {"iso_8859-15", "ISO-8859-15"},
      {"l9", "ISO-8859-15"},
      {"iso-8859-16", "ISO-8859-16"},
      {"cskoi8r", "KOI8-R"},
      {"koi", "KOI8-R"},
      {"koi8", "KOI8-R"},
      {"koi8-r", "KOI8-R"},
      {"koi8_r", "KOI8-R"},
      {"koi8-ru", "KOI8-U"},
      {"koi8-u", "KOI8-U"},
      {"csmacintosh", "macintosh"},
      {"mac", "macintosh"},
      {"macintosh", "macintosh"},
      {"x-mac-roman", "macintosh"},
      {"dos-874", "windows-874"},
      {"iso-8859-11", "windows-874"},
      {"iso8859-11", "windows-874"},
      {"iso885911", "windows-874"},
      {"tis-620", "windows-874"},
      {"windows-874", "windows-874"},
      {"cp1250", "windows-1250"},
      {"windows-1250", "windows-1250"},
      {"x-cp1250", "windows-1250"},
      {"cp1251", "windows-1251"},
      {"windows-1251", "windows-1251"},
      {"x-cp1251", "windows-1251"},
      {"ansi_x3.4-1968", "windows-1252"},
      {"ascii", "windows-1252"},
      {"cp1252", "windows-1252"},
      {"cp819", "windows-1252"},
      {"csisolatin1", "windows-1252"},
      {"ibm819", "windows-1252"},
      {"iso-8859-1", "windows-1252"},
      {"iso-ir-100", "windows-1252"},
      {"iso8859-1", "windows-1252"},
      {"iso88591", "windows-1252"},
      {"iso_8859-1", "windows-1252"},
      {"iso_8859-1:1987", "windows-1252"},
      {"l1", "windows-1252"},
      {"latin1", "windows-1252"},
      {"us-ascii", "windows-1252"},
      {"windows-1252", "windows-1252"},
      {"x-cp1252", "windows-1252"},
      {"cp1253", "windows-1253"},
      {"windows-1253", "windows-1253"},
      {"x-cp1253", "windows-1253"},
      {"cp1254", "windows-1254"},
      {"csisolatin5", "windows-1254"},
      {"iso-8859-9", "windows-1254"},
      {"iso-ir-148", "windows-1254"},
      {"iso8859-9", "windows-1254"},
      {"iso88599", "windows-1254"},
      {"iso_8859-9", "windows-1254"},
      {"iso_8859-9:1989", "windows-1254"},
      {"l5", "windows-1254"},
      {"latin5", "windows-1254"},
      {"windows-1254", "windows-1254"},
      {"x-cp1254", "windows-1254"},
      {"cp1255", "windows-1255"},
      {"windows-1255", "windows-1255"},
      {"x-cp1255", "windows-1255"},
      {"cp1256", "windows-1256"},
      {"windows-1256", "windows-1256"},
      {"x-cp1256", "windows-1256"},
      {"cp1257", "windows-1257"},
      {"windows-1257", "windows-1257"},
      {"x-cp1257", "windows-1257"},
      {"cp1258", "windows-1258"},
      {"windows-1258", "windows-1258"},
      {"x-cp1258", "windows-1258"},
      {"x-mac-cyrillic", "x-mac-cyrillic"},
      {"x-mac-ukrainian", "x-mac-cyrillic"},
      {"chinese", "GBK"},
      {"csgb2312", "GBK"},
      {"csiso58gb231280", "GBK"},
      {"gb2312", "GBK"},
      {"gb_2312", "GBK"},
      {"gb_2312-80", "GBK"},
      {"gbk", "GBK"},
      {"iso-ir-58", "GBK"},
      {"x-gbk", "GBK"},
      {"gb18030", "gb18030"},
      {"big5", "Big5"},
      {"big5-hkscs", "Big5"},
      {"cn-big5", "Big5"},
      {"csbig5", "Big5"},
      {"x-x-big5", "Big5"},
      {"cseucpkdfmtjapanese", "EUC-JP"},
      {"euc-jp", "EUC-JP"},
      {"x-euc-jp", "EUC-JP"},
      {"csiso2022jp", "ISO-2022-JP"},
      {"iso-2022-jp", "ISO-2022-JP"},
      {"csshiftjis", "Shift_JIS"},
      {"ms932", "Shift_JIS"},
      {"ms_kanji", "Shift_JIS"},
      {"shift-jis", "Shift_JIS"},
      {"shift_jis", "Shift_JIS"},
      {"sjis", "Shift_JIS"},
      {"windows-31j", "Shift_JIS"},
      {"x-sjis", "Shift_JIS"},
      {"cseuckr", "EUC-KR"},
      {"csksc56011987", "EUC-KR"},
      {"euc-kr", "EUC-KR"},
      {"iso-ir-149", "EUC-KR"},
      {"korean", "EUC-KR"},
      {"ks_c_5601-1987", "EUC-KR"},
      {"ks_c_5601-1989", "EUC-KR"},
      {"ksc5601", "EUC-KR"},
      {"ksc_5601", "EUC-KR"},
      {"windows-949", "EUC-KR"},
      {"csiso2022kr", "replacement"},
      {"hz-gb-2312", "replacement"},
      {"iso-2022-cn", "replacement"},
      {"iso-2022-cn-ext", "replacement"},
      {"iso-2022-kr", "replacement"},
      {"replacement", "replacement"},
      {"unicodefffe", "UTF-16BE"},
      {"utf-16be", "UTF-16BE"},
      {"csunicode", "UTF-16LE"},
      {"iso-10646-ucs-2", "UTF-16LE"},
      {"ucs-2", "UTF-16LE"},
      {"unicode", "UTF-16LE"},
      {"unicodefeff", "UTF-16LE"},
      {"utf-16", "UTF-16LE"},
      {"utf-16le", "UTF-16LE"},
      {"x-user-defined", "x-user-defined"},
  }};
  // Sorted during compilation, so the rows above can stay grouped by encoding while the binary
  // search still gets the order it needs.
  std::sort(table.begin(), table.end(), [](const Label& a, const Label& b) { return a.label < b.label; });
  return table;
}();

// The converter name glibc's iconv knows each legacy encoding by.
constexpr std::array<std::pair<std::string_view, const char*>, 26> kIconvNames = {{
    {"IBM866", "IBM866"},
    {"ISO-8859-2", "ISO-8859-2"},
    {"ISO-8859-3", "ISO-8859-3"},
    {"ISO-8859-4", "ISO-8859-4"},
    {"ISO-8859-5", "ISO-8859-5"},
    {"ISO-8859-6", "ISO-8859-6"},
    {"ISO-8859-7", "ISO-8859-7"},
    {"ISO-8859-8", "ISO-8859-8"},
    {"ISO-8859-8-I", "ISO-8859-8"},
    {"ISO-8859-10", "ISO-8859-10"},
    {"ISO-8859-13", "ISO-8859-13"},
    {"ISO-8859-14", "ISO-8859-14"},
    {"ISO-8859-15", "ISO-8859-15"},
    {"ISO-8859-16", "ISO-8859-16"},
    {"KOI8-R", "KOI8-R"},
    {"KOI8-U", "KOI8-U"},
    {"macintosh", "MACINTOSH"},
    {"windows-874", "CP874"},
    {"x-mac-cyrillic", "MAC-CYRILLIC"},
    {"GBK", "GBK"},
    {"gb18030", "GB18030"},
    {"Big5", "BIG5-HKSCS"},
    {"EUC-JP", "EUC-JP"},
    {"ISO-2022-JP", "ISO-2022-JP"},
    {"Shift_JIS", "CP932"},
    {"EUC-KR", "CP949"},
}};

// Code points for the bytes 0x80 to 0x9F, indexed by the byte minus 0x80: 0x92 is index 18 and
// gives U+2019, the right single quote. The five bytes without a printable character, such as
// 0x81, map to the control code of the same value, so each byte has a result.
constexpr std::array<char32_t, 32> kWindows1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// U+FFFD already encoded as UTF-8, ready to be appended to the output.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The result is a view into the caller's text and is valid only as long as that text is; a text of
// blanks alone gives an empty view.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Changes ASCII letters only and ignores the locale, so bytes from 0x80 up pass through untouched.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Writes one code point in one to four bytes: U+20AC takes the three-byte branch and becomes E2 82
// AC. Surrogates and values above U+10FFFF are not checked for here; the decoders have to keep
// them out.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The standard's UTF-8 decoder: each maximal invalid subpart becomes one U+FFFD.
std::string decode_utf8(const std::vector<std::uint8_t>& in) {
  std::string out;
  out.reserve(in.size());
  char32_t cp = 0;
  // The state of the sequence being read: `needed` is how many continuation bytes its first byte
  // announced, `seen` how many have arrived. While `needed` is 0, the next byte starts a new
  // character.
  int needed = 0, seen = 0;
  // The range allowed for the next continuation byte. Some first bytes narrow it, and only for the
  // byte directly after them.
  std::uint8_t low = 0x80, high = 0xBF;
  for (std::size_t i = 0; i < in.size(); ++i) {
    std::uint8_t b = in[i];
    if (needed == 0) {
      if (b < 0x80) {
        out += static_cast<char>(b);
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1, cp = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        // After E0, a byte below A0 would spell a character that fits in two bytes; after ED, a
        // byte above 9F would spell a surrogate. Both are malformed, so ED A0 80 gives three
        // U+FFFD, one for each byte.
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
        needed = 2, cp = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        // After F0, a byte below 90 would be an overlong form; after F4, a byte above 8F would go
        // past U+10FFFF.
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
        needed = 3, cp = b & 0x07;
      } else {
        // Reached by stray continuation bytes, by C0 and C1, which could only begin overlong
        // forms, and by F5 to FF.
        out += kReplacement;
      }
      continue;
    }
    if (b < low || b > high) {
      // The state has to be cleared before the byte is read again, or the loop would reject the
      // same byte forever. With E2 41, the broken E2 becomes U+FFFD and 41 is then decoded as "A".
      // Stepping back cannot pass the start, since an open sequence means at least one byte came
      // before.
      cp = 0, needed = 0, seen = 0, low = 0x80, high = 0xBF;
      out += kReplacement;
      --i;  // the byte starts afresh
      continue;
    }
    low = 0x80, high = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    if (++seen == needed) {
      append_utf8(out, cp);
      cp = 0, needed = 0, seen = 0;
    }
  }
  // Input that ends inside a sequence gets a single U+FFFD for the whole unfinished part.
  if (needed != 0) out += kReplacement;
  return out;
}

std::string decode_utf16(const std::vector<std::uint8_t>& in, bool big_endian) {
  std::string out;
  // A high surrogate waiting for its partner; it is written only once the next unit shows whether
  // the pair is complete.
  std::optional<char32_t> lead;
  // Declared outside the loop because its final value tells whether an odd byte was left over.
  std::size_t i = 0;
  for (; i + 1 < in.size(); i += 2) {
    char32_t unit = big_endian ? (in[i] << 8 | in[i + 1]) : (in[i + 1] << 8 | in[i]);
    if (lead) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // U+1F600.
        append_utf8(out, 0x10000 + ((*lead - 0xD800) << 10) + (unit - 0xDC00));
        lead.reset();
        continue;
      }
      // The waiting surrogate had no partner, so it alone is replaced. The current unit is still
      // handled below and may itself be a new high surrogate.
      out += kReplacement;
      lead.reset();
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      lead = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out += kReplacement;
    } else {
      append_utf8(out, unit);
    }
  }
  // A waiting surrogate and an odd last byte together still give just one U+FFFD.
  if (lead || i < in.size()) out += kReplacement;
  return out;
}

std::string decode_windows_1252(const std::vector<std::uint8_t>& in) {
  std::string out;
  out.reserve(in.size());
  // Outside 0x80 to 0x9F the byte value is already the code point, so 0xE9 becomes U+00E9.
  for (std::uint8_t b : in) append_utf8(out, b >= 0x80 && b <= 0x9F ? kWindows1252High[b - 0x80] : b);
  return out;
}

std::string decode_iconv(const std::vector<std::uint8_t>& in, const char* name) {
  iconv_t cd = iconv_open("UTF-8", name);
  // When iconv has no converter of this name, the bytes are read as UTF-8 instead of failing the
  // request.
  if (cd == reinterpret_cast<iconv_t>(-1)) return decode_utf8(in);
  std::string out;
  char buffer[4096];
  // iconv takes a pointer to non-const input but does not write through it; it only moves `src`
  // forward and lowers `left`, which is how each pass resumes where the last one stopped.
  auto* src = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
  std::size_t left = in.size();
  while (left > 0) {
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    std::size_t rc = iconv(cd, &src, &left, &dst, &room);
    // Appended before the result is examined, because characters converted ahead of an error are
    // already in the buffer.
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (rc != static_cast<std::size_t>(-1)) continue;
    // The buffer was full, which is no fault of the input; the next pass starts with an empty one.
    if (errno == E2BIG) continue;
    out += kReplacement;
    if (errno == EINVAL) break;  // a truncated sequence at the end
    ++src, --left;               // skip the byte that does not decode
    // Puts the converter back into its initial state, which matters for encodings with shift
    // states such as ISO-2022-JP: the bytes after the bad one are read as if the text began there.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* dst = buffer;
  std::size_t room = sizeof buffer;
  // A call without input makes the converter hand out whatever it still holds back; without it,
  // the last character could be lost.
  iconv(cd, nullptr, nullptr, &dst, &room);
  out.append(buffer, static_cast<std::size_t>(dst - buffer));
  iconv_close(cd);
  return out;
}

}  // namespace

std::optional<std::string_view> encoding_for_label(std::string_view label) {
  std::string key = lower(trim(label));
  // lower_bound gives the first label not below the key, which need not be equal: "utf-9" lands on
  // "utf8". The comparison after it turns such near misses into no result. The view returned
  // refers to a string literal, so it outlives the call.
  auto it = std::lower_bound(kLabels.begin(), kLabels.end(), key,
                             [](const Label& l, const std::string& k) { return l.label < k; });
  if (it == kLabels.end() || it->label != key) return std::nullopt;
  return it->encoding;
}

std::optional<std::string> charset_of(std::string_view content_type) {
  std::size_t semi = content_type.find(';');
  while (semi != std::string_view::npos) {
    // The first pass drops the media type, later ones the parameter just examined. `semi` is then
    // searched anew in the shortened text; when no semicolon remains, substr takes the rest and
    // the loop ends after this parameter.
    content_type.remove_prefix(semi + 1);
    semi = content_type.find(';');
    std::string_view param = trim(content_type.substr(0, semi));
    std::size_t eq = param.find('=');
    // Parameter names match in any case, and the first charset wins: `text/html; Charset="UTF-8"`
    // gives UTF-8.
    if (eq == std::string_view::npos || lower(trim(param.substr(0, eq))) != "charset") continue;
    std::string_view value = trim(param.substr(eq + 1));
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // "charset=" gives an empty text rather than none; no label matches it, so decode_body falls
    // back to UTF-8 as well.
    return std::string(value);
  }
  return std::nullopt;
}

std::string decode_body(const std::vector<std::uint8_t>& bytes, const std::optional<std::string>& content_type) {
  std::optional<std::string_view> encoding;
  if (content_type)
    if (auto charset = charset_of(*content_type)) encoding = encoding_for_label(*charset);
  std::string_view name = encoding.value_or("UTF-8");
  if (name == "UTF-8") return decode_utf8(bytes);
  if (name == "windows-1252") return decode_windows_1252(bytes);
  if (name == "UTF-16LE") return decode_utf16(bytes, false);
  if (name == "UTF-16BE") return decode_utf16(bytes, true);
  // The bytes of these encodings are not decoded at all: a body of any length becomes one U+FFFD,
  // and an empty one stays empty.
  if (name == "replacement") return bytes.empty() ? std::string() : std::string(kReplacement);
  if (name == "x-user-defined") {
    std::string out;
    // ASCII stays as it is and the upper half moves into the private use area: 0x80 becomes U+F780
    // and 0xFF becomes U+F7FF.
    for (std::uint8_t b : bytes) append_utf8(out, b < 0x80 ? b : 0xF780 + b - 0x80);
    return out;
  }
  for (const auto& [encoding_name, iconv_name] : kIconvNames)
    if (encoding_name == name) return decode_iconv(bytes, iconv_name);
  return decode_utf8(bytes);
}

std::string first_chars(std::string_view utf8, std::size_t count) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;  // a continuation byte
    // Cuts where the character after the last wanted one begins, so no character is split: for
    // "aéb" and a count of 2, the cut falls at "b", byte index 3, and both bytes of "é" are kept.
    // A count of 0 cuts at once; a text with no more than `count` characters is returned whole.
    if (chars++ == count) return std::string(utf8.substr(0, i));
  }
  return std::string(utf8);
}

std::string base64_encode(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for every started group of three bytes: 5 bytes need (5 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
  }
  if (std::size_t rest = bytes.size() - i; rest > 0) {
    // Absent bytes count as zero bits and '=' fills the group: the single byte 0x4D gives the
    // indexes 19 and 16, hence "TQ==".
    std::uint32_t v = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string image_content_type(const std::optional<std::string>& header) {
  if (!header) return "image/jpeg";
  // One control character or non-ASCII byte rejects the whole value. all_of is true for an empty
  // range, which is why an empty value comes back unchanged.
  bool visible = std::all_of(header->begin(), header->end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b == '\t' || (b >= 0x20 && b <= 0x7E);
  });
  return visible ? *header : "image/jpeg";
}

std::string make_request_id(std::chrono::system_clock::time_point now) {
  // The id depends on the clock alone, so two calls that read the same instant get the same id.
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  return ns < 0 ? "r0" : fmt::format("r{}", ns);
}

}  // namespace pylo::shell
