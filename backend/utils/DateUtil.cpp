/*
 * Converts between Date values, milliseconds since the 1970 UTC epoch, and W3C date-time text.
 * Parsing splits the text at "T", "-", ":" and ".", reads the pieces with toNumber, builds UTC
 * time through utc and daysFromCivil, then removes the zone offset. Formatting takes the fields
 * back out through fields. Both directions use the proleptic Gregorian calendar with years counted
 * from March, so the leap day falls at the end of a year.
 */
#include "backend/utils/DateUtil.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Numbers.h"

namespace backend::utils {

namespace {

// Returned by utc for any non-finite field.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Milliseconds per day: 24 * 3600 * 1000.
constexpr double kMsPerDay = 86400000.0;

// The runtime's rule for reading a number from text: blanks around it are
// ignored, an empty text is 0, anything else that is no number is NaN.
double toNumber(const std::string& text) {
    return platform::parseNumber(text);
}

// The longest leading decimal number, as parseFloat reads it.
double leadingNumber(const std::string& text) {
    return platform::parseFloat(text);
}

double integer(double v) {
    // Truncates toward zero; NaN and infinities pass unchanged.
    return std::isfinite(v) ? std::trunc(v) : v;
}

// Days from 1970-01-01 to the first of the given month (Gregorian, proleptic).
double daysFromCivil(double year, double month /* 1..12 */) {
    // Counts years from March so that the leap day ends the year. Example: year 1970, month 1
    // gives y 1969, era 4, yoe 369, mp 10, doy 306 and doe 135080, and 4 * 146097 + 135080 -
    // 719468 = 0.
    const double y = month <= 2 ? year - 1 : year;
    const double era = std::floor(y / 400);
    const double yoe = y - era * 400;
    const double mp = std::fmod(month + 9, 12);
    const double doy = std::floor((153 * mp + 2) / 5);
    const double doe = yoe * 365 + std::floor(yoe / 4) - std::floor(yoe / 100) + doy;
    return era * 146097 + doe - 719468;
}

// As the runtime's Date.UTC: out-of-range fields carry into larger units.
double utc(double year, double month, double day, double h, double m, double s, double ms) {
    for (double v : {year, month, day, h, m, s, ms})
        if (!std::isfinite(v)) return kNaN;
    year = integer(year), month = integer(month), day = integer(day);
    // The month is zero-based here and carries into the year: month 13 becomes February of the
    // next year, and month -1 becomes December of the year before.
    const double y = year + std::floor(month / 12);
    const double mn = month - std::floor(month / 12) * 12;
    const double days = daysFromCivil(y, mn + 1) + day - 1;
    // Time fields are not limited either; 25 hours simply adds to the day count.
    const double time = integer(h) * 3600000 + integer(m) * 60000 + integer(s) * 1000 + integer(ms);
    return days * kMsPerDay + time;
}

void fields(Date date, long long& year, int& month, int& day, int& h, int& m, int& s, int& ms) {
    // Flooring keeps the time of day positive for dates before 1970: -1 gives day -1 and 86399999
    // ms, that is, 1969-12-31 23:59:59.999.
    const double days = std::floor(date / kMsPerDay);
    long long msOfDay = static_cast<long long>(date - days * kMsPerDay);
    // Civil date from days (inverse of daysFromCivil).
    long long z = static_cast<long long>(days) + 719468;
    // Rounds the era down for negative day counts too.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, so one is added back.
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    h = int(msOfDay / 3600000);
    m = int(msOfDay / 60000 % 60);
    s = int(msOfDay / 1000 % 60);
    ms = int(msOfDay % 1000);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        // Always gives at least one piece; an empty text gives one empty piece, and adjacent
        // separators give empty pieces.
        pieces.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return pieces;
        start = at + 1;
    }
}

}  // namespace

DateUtil::DateUtil() {
    throw platform::Error("This class cannot be instantiated.");
}

Date DateUtil::now() {
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string DateUtil::toString(Date date) {
    long long year;
    int month, day, h, m, s, ms;
    fields(date, year, month, day, h, m, s, ms);
    char text[64];
    int n = std::snprintf(text, sizeof text, "%lld-%02d-%02dT%02d:%02d:%02d", year, month, day, h,
                          m, s);
    // Milliseconds appear only when non-zero: 1500 gives "1970-01-01T00:00:01.500Z", while 1000
    // gives "1970-01-01T00:00:01Z".
    if (ms > 0) n += std::snprintf(text + n, sizeof text - n, ".%03d", ms);
    std::snprintf(text + n, sizeof text - n, "Z");
    return text;
}

std::optional<std::string> DateUtil::toString(std::optional<Date> date) {
    if (!date) return std::nullopt;
    return toString(*date);
}

Date DateUtil::parse(const std::string& text) {
    std::string internal;
    try {
        const auto t = text.find('T');
        // Without "T" the date part is empty, so every date field is NaN and the parse fails.
        const std::string datePart = t == std::string::npos ? "" : text.substr(0, t);
        std::string timePart = t == std::string::npos ? text : text.substr(t + 1);
        const auto dateFields = split(datePart, '-');
        auto dateField = [&](std::size_t i) {
            return i < dateFields.size() && !datePart.empty() ? toNumber(dateFields[i]) : kNaN;
        };
        double sign = 0, offsetHours = 0, offsetMinutes = 0;
        std::string zone;
        // "Z" means no offset. Otherwise "+" gives a positive offset, and failing that the first
        // "-" in the time part gives a negative one. A time with no sign at all is read whole as
        // the zone, which leaves the time empty.
        if (auto z = timePart.find('Z'); z != std::string::npos) {
            timePart.erase(z, 1);
        } else if (auto plus = timePart.find('+'); plus != std::string::npos) {
            sign = 1;
            zone = timePart.substr(plus + 1);
            timePart = timePart.substr(0, plus);
        } else {
            sign = -1;
            const auto minus = timePart.find('-');
            zone = minus == std::string::npos ? timePart : timePart.substr(minus + 1);
            timePart = minus == std::string::npos ? "" : timePart.substr(0, minus);
        }
        if (sign != 0) {
            const auto colon = zone.find(':');
            offsetHours = toNumber(zone.substr(0, colon));
            // An offset without a colon makes the minutes NaN, and the parse fails.
            offsetMinutes = colon == std::string::npos ? kNaN : toNumber(zone.substr(colon + 1));
        }
        const auto timeFields = split(timePart, ':');
        const double hour = toNumber(timeFields[0]);
        // Minutes are required; seconds and the fraction default to 0.
        const double minutes = timeFields.size() > 1 ? toNumber(timeFields[1]) : kNaN;
        double seconds = 0, millis = 0;
        if (timeFields.size() > 2) {
            const auto secondFields = split(timeFields[2], '.');
            seconds = toNumber(secondFields[0]);
            // The fraction is read as a decimal: ".12" gives 120 ms, and ".1234" gives 123.4.
            if (secondFields.size() > 1) millis = 1000 * leadingNumber("0." + secondFields[1]);
        }
        double time =
            utc(dateField(0), dateField(1) - 1, dateField(2), hour, minutes, seconds, millis);
        // Subtracts the offset from the local time: "10:00+02:00" becomes 08:00 UTC.
        time -= sign * (offsetHours * 3600000 + offsetMinutes * 60000);
        // Non-finite results and times more than 8.64e15 ms (100,000,000 days) from the epoch are
        // refused.
        if (!std::isfinite(time) || std::fabs(time) > 8.64e15)
            internal = "This date does not conform to W3CDTF.";
        else
            return time;
    } catch (const std::exception& e) {
        // Errors thrown while reading the text become the internal part of the message.
        internal = e.what();
    }
    throw platform::Error("Unable to parse the string [" + text + "] into a date. " +
                          "The internal error was: " + internal);
}

std::optional<Date> DateUtil::parse(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return parse(*text);
}

}  // namespace backend::utils
