#pragma once

#include <optional>
#include <string>

namespace backend::utils {

// A date-time value: milliseconds since 1970-01-01 00:00:00 UTC.
using Date = double;

// W3C date-time text ("2026-03-01T09:15:37Z", "…:37.120Z") and back. Static
// members only.
class DateUtil {
public:
    DateUtil();  // always throws: "This class cannot be instantiated."

    // The current wall-clock time.
    static Date now();

    static std::optional<std::string> toString(std::optional<Date> date);
    static std::string toString(Date date);
    // Reads "Z", "+hh:mm" and "-hh:mm" zones, optional seconds and fraction.
    // A text without a zone or without "T" fails with a platform::Error whose
    // message starts "Unable to parse the string [".
    static std::optional<Date> parse(const std::optional<std::string>& text);
    static Date parse(const std::string& text);
};

}  // namespace backend::utils
