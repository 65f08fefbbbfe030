#pragma once

#include <cstdint>
#include <string>

namespace platform::text {

// How a native text field sets its text: font family name, size in pixels,
// RGB colour, style, paragraph alignment ("left", "center", "right"),
// kerning and extra space between lines.
struct TextFormat {
    TextFormat() = default;
    TextFormat(std::string font, double size, uint32_t color = 0, bool bold = false,
               bool italic = false, bool underline = false, std::string url = "",
               std::string target = "", std::string align = "left")
        : font(std::move(font)),
          size(size),
          color(color),
          bold(bold),
          italic(italic),
          underline(underline),
          url(std::move(url)),
          target(std::move(target)),
          align(std::move(align)) {}

    std::string font = "Verdana";
    double size = 12;
    uint32_t color = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::string url;
    std::string target;
    std::string align = "left";
    bool kerning = false;
    double leading = 0;

    bool operator==(const TextFormat&) const = default;
};

}  // namespace platform::text
