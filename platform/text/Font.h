#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform::text {

// The fonts the application registers for its text fields. A text field
// that embeds its fonts draws only with these; one that does not uses the
// platform's own fonts.
//
// A font is a font file registered under a family name (matched without
// regard to case) and a style: "regular", "bold", "italic" or "boldItalic".
class Font {
public:
    static constexpr const char* REGULAR = "regular";
    static constexpr const char* BOLD = "bold";
    static constexpr const char* ITALIC = "italic";
    static constexpr const char* BOLD_ITALIC = "boldItalic";

    // Registers (or replaces) the file of a family's style. A file that
    // cannot be read or an unknown style is refused and logged.
    static bool registerFont(const std::string& fontName, const std::string& fontStyle,
                             const std::filesystem::path& file);
    // The file registered for the family in exactly that style, if any.
    static std::optional<std::filesystem::path> registeredFile(const std::string& fontName,
                                                               bool bold, bool italic);
};

}  // namespace platform::text
