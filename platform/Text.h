#pragma once

#include <span>
#include <string>
#include <string_view>

namespace platform {

// The runtime's text form of a number: the shortest digits that read back as
// the same double, placed as ECMAScript's Number.prototype.toString does
// ("0.1", "1e-7", "1e+21", "NaN", "-Infinity").
std::string numberToText(double value);

// Replaces every "{0}", "{1}", … with the argument of that number, one pass
// per argument in order (so a placeholder an earlier argument brought in is
// replaced by a later pass). "$" sequences in an argument follow the rules of
// a string replacement: "$$" inserts "$", "$&" the placeholder, "$`" the text
// before it and "$'" the text after it.
std::string replacePlaceholders(const std::string& format, std::span<const std::string> args);

// UTF-8 text as code points; a malformed sequence becomes U+FFFD and the
// walk goes on with the next byte.
std::u32string decodeUtf8(const std::string& text);
// Code points as UTF-8 (values beyond U+10FFFF and surrogates become U+FFFD).
std::string encodeUtf8(std::u32string_view text);

}  // namespace platform
