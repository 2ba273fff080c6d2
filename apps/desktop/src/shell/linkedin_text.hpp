#pragma once
// Turning LinkedIn's answers into what the commands hand back: the answer text decoded by the
// charset its Content-Type names, the text cut to a number of characters, Base64, the image's
// content type, and the ids of bridge calls.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pylo::shell {

// The encoding that a charset label names, by the WHATWG Encoding Standard's label table
// ("iso-8859-1" gives "windows-1252"); none for an unknown label.
std::optional<std::string_view> encoding_for_label(std::string_view label);

// The `charset` parameter of a Content-Type value, unquoted; none when there is none.
std::optional<std::string> charset_of(std::string_view content_type);

// Decodes `bytes` into UTF-8 with the encoding named by the Content-Type's charset, UTF-8 when
// the header, the parameter or the label is missing or unknown. Malformed bytes become U+FFFD; a
// byte-order mark is kept as a character, never interpreted.
std::string decode_body(const std::vector<std::uint8_t>& bytes, const std::optional<std::string>& content_type);

// The first `count` characters (Unicode scalar values) of UTF-8 text.
std::string first_chars(std::string_view utf8, std::size_t count);

// RFC 4648 Base64, standard alphabet, padded, no line breaks.
std::string base64_encode(const std::vector<std::uint8_t>& bytes);

// The Content-Type to report for a downloaded image: the header's value when present and made
// only of visible ASCII, spaces and tabs (an empty value stays empty); else "image/jpeg".
std::string image_content_type(const std::optional<std::string>& header);

// "r" followed by the nanoseconds since the Unix epoch; "r0" before the epoch.
std::string make_request_id(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace pylo::shell
