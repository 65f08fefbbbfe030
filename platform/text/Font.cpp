/*
 * Keeps one table for the whole process, from a family name in lower case and a style number to a
 * font file. registerFont fills it after checking the style name and that the file opens, and
 * registeredFile looks up only the exact entry, so a family with no bold file gives nothing for
 * bold rather than its regular file.
 */
#include "platform/text/Font.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <utility>

#include "platform/Trace.h"

namespace platform::text {

namespace {

std::map<std::pair<std::string, int>, std::filesystem::path>& registry() {
    static std::map<std::pair<std::string, int>, std::filesystem::path> fonts;
    return fonts;
}

std::string folded(const std::string& name) {
    std::string out = name;
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Bit 1 is bold and bit 2 is italic: regular is 0, bold 1, italic 2 and boldItalic 3.
int styleBits(bool bold, bool italic) {
    return (bold ? 1 : 0) | (italic ? 2 : 0);
}

}  // namespace

bool Font::registerFont(const std::string& fontName, const std::string& fontStyle,
                        const std::filesystem::path& file) {
    // -1 stays for a style that matches none of the four names; unlike the family name, the style
    // is compared with its case.
    int style = -1;
    if (fontStyle == REGULAR) style = styleBits(false, false);
    if (fontStyle == BOLD) style = styleBits(true, false);
    if (fontStyle == ITALIC) style = styleBits(false, true);
    if (fontStyle == BOLD_ITALIC) style = styleBits(true, true);
    if (style < 0) {
        trace("[Text] Unknown font style '" + fontStyle + "' for the font " + fontName);
        return false;
    }
    // Only that the file opens is checked here; its contents are not inspected.
    if (!std::ifstream(file, std::ios::binary).good()) {
        trace("[Text] Cannot register the font " + fontName + ": cannot read " + file.string());
        return false;
    }
    // Registering the same family and style again replaces the earlier path.
    registry()[{folded(fontName), style}] = file;
    return true;
}

std::optional<std::filesystem::path> Font::registeredFile(const std::string& fontName, bool bold,
                                                          bool italic) {
    const auto it = registry().find({folded(fontName), styleBits(bold, italic)});
    if (it == registry().end()) return std::nullopt;
    return it->second;
}

}  // namespace platform::text
