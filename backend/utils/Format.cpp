/*
 * Fills numbered placeholders of a format text from a list of texts, or from a JSON value turned
 * into texts first.
 */
#include "backend/utils/Format.h"

#include <nlohmann/json.hpp>

#include "backend/utils/Values.h"
#include "platform/Text.h"

namespace backend::utils {

std::string formatString(const std::string& format, const std::vector<std::string>& args) {
    return platform::replacePlaceholders(format, args);
}

std::string formatString(const std::string& format, const Json& args) {
    std::vector<std::string> texts;
    // A non-array value, an object too, becomes the single argument {0}.
    if (args.is_array())
        for (const auto& a : args) texts.push_back(toText(a));
    else
        texts.push_back(toText(args));
    return formatString(format, texts);
}

}  // namespace backend::utils
