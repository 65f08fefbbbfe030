#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

#include "platform/text/HtmlText.h"

using platform::text::HtmlText;
using platform::text::TextFormat;

namespace {

std::string repeated(const std::string& piece, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += piece;
    return out;
}

// Markup that makes a reader search ahead, in n pieces: reading four times
// as much looks at about four times as many characters, never sixteen.
TEST(HtmlTextTest, ReadingLooksAtEachCharacterOnlyAFewTimes) {
    struct Case {
        const char* name;
        std::function<std::string(std::size_t)> markup;
    };
    const Case cases[] = {
        {"ampersands", [](std::size_t n) { return repeated("&", n); }},
        {"numeric starts", [](std::size_t n) { return repeated("&#", n); }},
        {"unfinished names", [](std::size_t n) { return repeated("&amp", n) + ";"; }},
        {"ampersands in a value",
         [](std::size_t n) { return "<font face=\"" + repeated("&", n) + "\">x</font>"; }},
        {"entities and tags",
         [](std::size_t n) { return repeated("a&lt;<b>b</b>&#x41;<!-- c -->", n); }},
        {"quoted '>'", [](std::size_t n) { return repeated("<a b='>'>", n); }},
    };
    for (const Case& c : cases) {
        std::size_t small = 0, large = 0;
        HtmlText::parse(c.markup(2000), TextFormat(), &small);
        HtmlText::parse(c.markup(8000), TextFormat(), &large);
        EXPECT_GT(small, 0u) << c.name;
        EXPECT_LE(large, 5 * small) << c.name << ": " << small << " then " << large;
    }
}

// Each run keeps a format of its own, font name included: a long name given
// once must not be copied into every run after it.
TEST(HtmlTextTest, RunsDoNotEachCopyALongFontName) {
    auto fontCharacters = [](std::size_t n) {
        const std::string markup = "<font face=\"" + std::string(n, 'A') + "\">" +
                                   repeated("<b>x</b>y", n / 8) + "</font>";
        std::size_t total = 0;
        for (const TextFormat& format : HtmlText::parse(markup, TextFormat()).formats)
            total += format.font.size();
        return total;
    };
    const std::size_t small = fontCharacters(2000), large = fontCharacters(8000);
    EXPECT_LE(large, 5 * small) << small << " then " << large;

    // Names of a sensible length still set the font.
    const auto text = HtmlText::parse("<font face='" + std::string(200, 'B') + "'>x</font>", {});
    EXPECT_EQ(text.formats.at(text.chars.at(0).format).font, std::string(200, 'B'));
}

}  // namespace
