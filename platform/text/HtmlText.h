#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/TextFormat.h"

namespace platform::text {

// One character of a text field's content and the index of its format.
struct StyledChar {
    char32_t code = 0;
    uint32_t format = 0;
};

// A text field's content: characters with a format each. Line breaks are
// characters too ('\n', '\r').
struct StyledText {
    std::vector<StyledChar> chars;
    std::vector<TextFormat> formats;

    // The characters without their formats, as UTF-8.
    std::string plain() const;
};

// Turns a text field's text into styled text: plain text in one format, or
// the markup the runtime's text fields honour on top of a base format:
//
// - `<b>`, `<i>`, `<u>`: bold, italic, underlined;
// - `<font face="…" size="…" color="#RRGGBB">`: a size may be relative
//   ("+2", "-2"); a face name longer than 256 characters is ignored;
// - `<br>`: a line break; `<p align="left|center|right">`: a paragraph of
//   its own, aligned;
// - the entities &lt; &gt; &amp; &quot; &apos; and numeric ones (&#65;,
//   &#x41;); any other `&` stays as it is.
//
// Other tags and comments are dropped and their content kept. Markup comes
// from outside the program, so nothing about it may fail: a closing tag
// without an opening one is ignored, one that closes an outer tag closes
// the tags inside it too, a tag that never ends drops the rest of the
// text, and tags nested more than 256 deep are ignored.
class HtmlText {
public:
    // `examined`, when given, receives how many characters of the markup
    // reading it looked at, searches ahead included: the measure by which
    // tests and benchmarks hold reading linear in the markup's length.
    static StyledText parse(const std::string& markup, const TextFormat& base,
                            std::size_t* examined = nullptr);
    static StyledText plain(const std::string& text, const TextFormat& format);
};

}  // namespace platform::text
