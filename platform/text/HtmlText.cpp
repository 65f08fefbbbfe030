/*
 * Turns a small HTML subset into StyledText: characters that each point at an entry in a list of
 * formats, which grows only when the format changes. Parser walks the markup once with a stack of
 * open tags and the format each one set; b, i, u, font and p push a changed copy of the current
 * format, closing tags pop back to the matching one, br and p add line breaks, and other tags and
 * comments are dropped. Entities are decoded in text and attribute values. A running count of
 * examined characters tells callers how much work the markup cost.
 */
#include "platform/text/HtmlText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <utility>

#include "platform/Text.h"

namespace platform::text {

namespace {

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f';
}

// Non-ASCII characters become '?', so they never match a tag, attribute or entity name, which are
// all ASCII.
std::string lowerAscii(const std::u32string& text) {
    std::string out;
    for (const char32_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(std::tolower(static_cast<int>(c))) : '?');
    return out;
}

// The longest entity, from its '&' to its ';'.
constexpr std::size_t MAX_ENTITY = 13;

// The character of the entity that starts at `at` (an '&'), and its length;
// length 0 when there is none. The ';' is looked for only as far as an
// entity can reach: text full of '&' must not make each of them search the
// rest of it.
std::pair<char32_t, std::size_t> entityAt(const std::u32string& text, std::size_t at,
                                          std::size_t& examined) {
    const std::size_t stop = std::min(text.size(), at + MAX_ENTITY);
    std::size_t end = at;
    while (end < stop && text[end] != U';') ++end;
    // Counts what was looked at, the ';' included: for "&amp;x" at 0, end is 4 and 5 characters
    // are counted, and the entity is 5 long.
    examined += std::min(end + 1, stop) - at;
    // No ';' within reach: the '&' stays ordinary text.
    if (end == stop) return {0, 0};
    // Names are matched in lower case, so &AMP; and &#X41; are accepted too.
    const std::string name = lowerAscii(text.substr(at + 1, end - at - 1));
    static const std::map<std::string, char32_t> named = {
        {"lt", U'<'}, {"gt", U'>'}, {"amp", U'&'}, {"quot", U'"'}, {"apos", U'\''}};
    if (const auto it = named.find(name); it != named.end()) return {it->second, end - at + 1};
    // A numeric reference is '#' and decimal digits or '#x' and hex digits: &#65; and &#x41; give
    // the same character.
    if (name.size() < 2 || name[0] != '#') return {0, 0};
    const bool hex = name[1] == 'x';
    const std::string digits = name.substr(hex ? 2 : 1);
    uint32_t value = 0;
    const auto [rest, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    // The digits must parse completely; from_chars reports overflow past uint32_t, and zero,
    // values past the last code point and surrogate halves are refused, leaving the '&' as text.
    if (digits.empty() || error != std::errc() || rest != digits.data() + digits.size() ||
        value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {0, 0};
    return {static_cast<char32_t>(value), end - at + 1};
}

// Replaces each recognised entity in an attribute value; an '&' that starts none is copied as it
// is.
std::u32string decodeEntities(const std::u32string& text, std::size_t& examined) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == U'&') {
            const auto [code, length] = entityAt(text, i, examined);
            if (length > 0) {
                out.push_back(code);
                i += length;
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

struct Tag {
    std::string name;
    bool closing = false;
    std::map<std::string, std::u32string> attributes;
};

// Reading a tag looks at each character of its body a few times, and at
// the entities of its values.
Tag parseTag(const std::u32string& body, std::size_t& examined) {
    // The whole body is counted once up front; each value's entity scan adds to it in
    // decodeEntities.
    examined += body.size();
    Tag tag;
    std::size_t i = 0;
    // A leading '/' makes a closing tag: "/b" gives the name "b" with closing set.
    if (i < body.size() && body[i] == U'/') {
        tag.closing = true;
        ++i;
    }
    const std::size_t nameStart = i;
    while (i < body.size() && !isSpace(body[i]) && body[i] != U'/') ++i;
    tag.name = lowerAscii(body.substr(nameStart, i - nameStart));
    // Each pass reads one attribute. Spaces and slashes are skipped, and a character that starts
    // no key, such as a lone '=', is stepped over so the loop always moves on.
    while (i < body.size()) {
        while (i < body.size() && (isSpace(body[i]) || body[i] == U'/')) ++i;
        const std::size_t keyStart = i;
        while (i < body.size() && !isSpace(body[i]) && body[i] != U'=' && body[i] != U'/') ++i;
        if (i == keyStart) {
            ++i;
            continue;
        }
        const std::string key = lowerAscii(body.substr(keyStart, i - keyStart));
        while (i < body.size() && isSpace(body[i])) ++i;
        std::u32string value;
        // An attribute without '=' gets an empty value; a later attribute with the same key
        // replaces the earlier one.
        if (i < body.size() && body[i] == U'=') {
            ++i;
            while (i < body.size() && isSpace(body[i])) ++i;
            if (i < body.size() && (body[i] == U'"' || body[i] == U'\'')) {
                const char32_t quote = body[i++];
                const std::size_t close = body.find(quote, i);
                // An unquoted end runs the value to the end of the body, and i then lands one past
                // it, which ends the loop.
                const std::size_t stop = close == std::u32string::npos ? body.size() : close;
                value = body.substr(i, stop - i);
                i = stop + 1;
            } else {
                const std::size_t valueStart = i;
                while (i < body.size() && !isSpace(body[i])) ++i;
                value = body.substr(valueStart, i - valueStart);
            }
        }
        tag.attributes[key] = decodeEntities(value, examined);
    }
    return tag;
}

// A number of the markup, or nothing when the text is not one.
bool parseNumber(const std::string& text, double& value) {
    // from_chars takes no leading '+', so it is stepped over; the number must still cover the
    // whole text and be finite. "+2" gives 2, "2px" is refused.
    const char* first = text.data();
    if (!text.empty() && text[0] == '+') ++first;
    const auto [rest, error] = std::from_chars(first, text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && rest == text.data() + text.size() &&
           std::isfinite(value);
}

// Every run and every open tag keeps a copy of its format, font name
// included: a longer name is no font and would make markup that names it once
// cost its length again for each tag after it.
constexpr std::size_t MAX_FACE = 256;

void applyFont(TextFormat& format, const Tag& tag) {
    // A face that is empty or longer than MAX_FACE keeps the inherited font.
    if (const auto it = tag.attributes.find("face");
        it != tag.attributes.end() && !it->second.empty() && it->second.size() <= MAX_FACE)
        format.font = encodeUtf8(it->second);
    if (const auto it = tag.attributes.find("size"); it != tag.attributes.end()) {
        // Spaces are removed first, so a size of " +2 " still counts as relative.
        std::string text = encodeUtf8(it->second);
        text.erase(std::remove_if(text.begin(), text.end(),
                                  [](unsigned char c) { return std::isspace(c) != 0; }),
                   text.end());
        double size = 0;
        if (parseNumber(text, size)) {
            // A signed size is relative to the inherited one: from 12, "+2" gives 14 and "-4"
            // gives 8, while "-20" comes to -8 and keeps 12.
            if (text[0] == '+' || text[0] == '-') size += format.size;
            if (size > 0 && std::isfinite(size)) format.size = size;
        }
    }
    if (const auto it = tag.attributes.find("color"); it != tag.attributes.end()) {
        std::string text = lowerAscii(it->second);
        std::size_t skip = 0;
        // A colour needs a '#' or '0x' prefix and exactly six hex digits after it: "#ff8000" and
        // "0XFF8000" are taken, "ff8000" and "#fff" are not.
        if (text.rfind('#', 0) == 0)
            skip = 1;
        else if (text.rfind("0x", 0) == 0)
            skip = 2;
        uint32_t rgb = 0;
        const char* first = text.data() + skip;
        const char* last = text.data() + text.size();
        const auto [rest, error] = std::from_chars(first, last, rgb, 16);
        if (skip > 0 && error == std::errc() && rest == last && last - first == 6)
            format.color = rgb;
    }
}

class Parser {
public:
    // Tags opened inside this many open ones change nothing: markup from
    // outside must not make the parser keep a format per tag.
    static constexpr std::size_t MAX_OPEN = 256;

    // The bottom of the stack holds the base format under an empty name. close never removes it,
    // so current() always has a format, and put can compare with the first formats entry.
    explicit Parser(const TextFormat& base) {
        mOut.formats.push_back(base);
        mOpen.push_back({"", base});
    }

    StyledText run(const std::u32string& markup) {
        for (std::size_t i = 0; i < markup.size();) {
            const char32_t c = markup[i];
            // Every character visited counts, and comments, tags and entities add their spans on
            // top, so characters inside a tag are counted more than once.
            ++mExamined;
            if (c == U'<') {
                // A comment is skipped whole; one with no "-->" ends the parse there, as an
                // unclosed tag does below.
                if (markup.compare(i, 4, U"<!--") == 0) {
                    const std::size_t end = markup.find(U"-->", i + 4);
                    mExamined += (end == std::u32string::npos ? markup.size() : end + 3) - i;
                    if (end == std::u32string::npos) break;
                    i = end + 3;
                    continue;
                }
                const std::size_t end = tagEnd(markup, i + 1);
                mExamined += (end == std::u32string::npos ? markup.size() : end + 1) - i;
                if (end == std::u32string::npos) break;
                handle(parseTag(markup.substr(i + 1, end - i - 1), mExamined));
                i = end + 1;
                continue;
            }
            // An '&' that starts no entity falls through and is kept as a character.
            if (c == U'&') {
                const auto [code, length] = entityAt(markup, i, mExamined);
                if (length > 0) {
                    text(code);
                    i += length;
                    continue;
                }
            }
            text(c);
            ++i;
        }
        // parse makes a new Parser for each markup, so run is called once per Parser.
        return std::move(mOut);
    }

    std::size_t examined() const { return mExamined; }

private:
    // The '>' that ends a tag whose body starts at `from`, past quoted values.
    static std::size_t tagEnd(const std::u32string& markup, std::size_t from) {
        // A '>' inside a quoted value does not end the tag: in <font face="a>b">, the tag ends at
        // the last '>'.
        char32_t quote = 0;
        for (std::size_t i = from; i < markup.size(); ++i) {
            const char32_t c = markup[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == U'"' || c == U'\'') {
                quote = c;
            } else if (c == U'>') {
                return i;
            }
        }
        return std::u32string::npos;
    }

    void handle(const Tag& tag) {
        // br first ends a pending closed paragraph, then always adds its own break, even right
        // after another break.
        if (tag.name == "br") {
            flushParagraph();
            put(U'\n');
            return;
        }
        if (tag.name == "p") {
            // The line break after </p> waits until more text, a br or a new p follows, so markup
            // ending in </p> has no trailing newline.
            if (tag.closing) {
                close("p");
                mParagraphEnded = true;
            } else {
                flushParagraph();
                // An opening p starts on a fresh line unless the output is empty or already ends
                // in a break: <p>a</p><p>b</p> gives "a\nb", a single break.
                if (!mOut.chars.empty() && !isBreak(mOut.chars.back().code)) put(U'\n');
                // Past MAX_OPEN open tags the p still breaks the line but keeps the current
                // format.
                if (mOpen.size() > MAX_OPEN) return;
                TextFormat format = current();
                if (const auto it = tag.attributes.find("align"); it != tag.attributes.end()) {
                    const std::string align = lowerAscii(it->second);
                    // align takes left, center or right; justify is drawn as left, and any other
                    // value keeps the inherited alignment.
                    if (align == "left" || align == "center" || align == "right")
                        format.align = align;
                    else if (align == "justify")
                        format.align = "left";
                }
                mOpen.push_back({"p", format});
            }
            return;
        }
        // Other tags are dropped with their attributes, but the text between them still appears.
        if (tag.name != "b" && tag.name != "i" && tag.name != "u" && tag.name != "font") return;
        if (tag.closing) {
            close(tag.name);
            return;
        }
        if (mOpen.size() > MAX_OPEN) return;
        TextFormat format = current();
        if (tag.name == "b") format.bold = true;
        if (tag.name == "i") format.italic = true;
        if (tag.name == "u") format.underline = true;
        if (tag.name == "font") applyFont(format, tag);
        mOpen.push_back({tag.name, format});
    }

    // Closes the innermost open tag of that name and every tag opened in it.
    void close(const std::string& name) {
        // Searches from the top down to index 1 and removes nothing when no tag of that name is
        // open. With b, i and u open, "</i>" also closes u and leaves b.
        for (std::size_t i = mOpen.size(); i-- > 1;)
            if (mOpen[i].first == name) {
                mOpen.resize(i);
                return;
            }
    }

    static bool isBreak(char32_t c) { return c == U'\n' || c == U'\r'; }

    const TextFormat& current() const { return mOpen.back().second; }

    // A closed paragraph ends its line once more text follows.
    void flushParagraph() {
        if (!mParagraphEnded) return;
        mParagraphEnded = false;
        if (!mOut.chars.empty() && !isBreak(mOut.chars.back().code)) put(U'\n');
    }

    void text(char32_t c) {
        flushParagraph();
        put(c);
    }

    void put(char32_t c) {
        const TextFormat& format = current();
        // A format entry is added only when the current format differs from the last one used:
        // "a<b>b</b>c" gives three entries, base, bold and base again, with indices 0, 1 and 2.
        if (!(mOut.formats.back() == format)) mOut.formats.push_back(format);
        mOut.chars.push_back({c, static_cast<uint32_t>(mOut.formats.size() - 1)});
    }

    StyledText mOut;
    std::vector<std::pair<std::string, TextFormat>> mOpen;
    bool mParagraphEnded = false;
    std::size_t mExamined = 0;
};

}  // namespace

// Drops the formats and encodes the code points back to UTF-8.
std::string StyledText::plain() const {
    std::u32string text;
    text.reserve(chars.size());
    for (const StyledChar& c : chars) text.push_back(c.code);
    return encodeUtf8(text);
}

StyledText HtmlText::parse(const std::string& markup, const TextFormat& base,
                           std::size_t* examined) {
    Parser parser(base);
    // The markup is decoded to code points first, so every index and count in Parser is in code
    // points, not bytes.
    StyledText text = parser.run(decodeUtf8(markup));
    // examined may be null, and then nothing is reported.
    if (examined) *examined = parser.examined();
    return text;
}

// Uses the text as it is, with no tags or entities read: every character points at format 0.
StyledText HtmlText::plain(const std::string& text, const TextFormat& format) {
    StyledText out;
    out.formats.push_back(format);
    for (const char32_t c : decodeUtf8(text)) out.chars.push_back({c, 0});
    return out;
}

}  // namespace platform::text
