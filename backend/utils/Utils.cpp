/*
 * Gathers the backend client's helpers in one unit: identifiers from random bytes or seeded
 * SHA-256 text, JSON values as text and as truth, placeholder formatting, URL joining, a
 * self-clearing timer, and the alias registry that rebuilds typed records from stored objects. The
 * registry and the random engine are function-local statics shared by every caller.
 */
#include "backend/utils/Utils.h"

#include "platform/Text.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <random>

#include "backend/utils/Base64.h"
#include "backend/utils/SHA256.h"
#include "platform/Errors.h"

namespace backend::utils {

namespace {

std::mt19937& randomEngine() {
    // Seeded once from the system device and used only to pick replacement characters, never the
    // identifier bytes themselves.
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

char randomChar() {
    std::uniform_int_distribution<int> pick(0, NUM_ALLOWED_CHARS - 1);
    return ALLOWED_CHARS[pick(randomEngine())];
}

std::map<std::string, RecordFactory>& aliases() {
    static std::map<std::string, RecordFactory> registry;
    return registry;
}

}  // namespace

std::string createUID(int length, const std::string& seed) {
    if (length <= 0) return "";
    if (seed.empty()) {
        // Random bytes from the system's generator, as Base64, cut to length;
        // "/" and "+" are then replaced by random allowed characters.
        std::random_device device;
        std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
        for (auto& b : bytes) b = static_cast<uint8_t>(device());
        // length bytes encode to at least length Base64 characters, so the cut keeps exactly
        // length: 16 bytes give 24 characters, cut to 16.
        std::string text = Base64::encodeByteArray(bytes).substr(0, std::size_t(length));
        for (char& c : text)
            if (c == '/' || c == '+') c = randomChar();
        return text;
    }
    // The digest's Base64 text has 44 characters ending in one "="; once it is removed, 43 remain.
    if (length > 43) throw platform::Error("Maximum length of seeded UID is 43 characters");
    std::string s = seed;
    for (;;) {
        std::string candidate = SHA256::hashString(s);
        if (auto eq = candidate.find('='); eq != std::string::npos) candidate.erase(eq, 1);
        candidate = candidate.substr(0, std::size_t(length));
        if (candidate.find_first_of("/+") == std::string::npos) return candidate;
        // On a '/' or '+', the first candidate character is appended and the text hashed again, so
        // the retries repeat for the same seed.
        s += candidate[0];
    }
}

std::string toText(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        case Json::value_t::string:
            return value.get<std::string>();
        case Json::value_t::number_integer:
            return std::to_string(value.get<int64_t>());
        case Json::value_t::number_unsigned:
            return std::to_string(value.get<uint64_t>());
        case Json::value_t::number_float:
            return platform::numberToText(value.get<double>());
        // Nested arrays flatten into one comma list, and null items leave empty slots:
        // [1,null,[2,3]] gives "1,,2,3".
        case Json::value_t::array: {
            std::string text;
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (i > 0) text += ",";
                if (!value[i].is_null()) text += toText(value[i]);
            }
            return text;
        }
        // Objects and every other type give the same fixed text.
        default:
            return "[object Object]";
    }
}

bool isTruthy(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return false;
        case Json::value_t::boolean:
            return value.get<bool>();
        case Json::value_t::string:
            return !value.get<std::string>().empty();
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        // All numbers compare as doubles, so 0, -0.0 and NaN are false and 0.5 is true.
        case Json::value_t::number_float: {
            const double v = value.get<double>();
            return v != 0 && !std::isnan(v);
        }
        // Arrays and objects are true even when empty.
        default:
            return true;
    }
}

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

std::string createURL(std::vector<std::string>& parts) {
    for (std::size_t n = 0; n < parts.size();) {
        std::string& part = parts[n];
        if (part.empty()) {
            parts.erase(parts.begin() + std::ptrdiff_t(n));
            // The next part has moved into index n, so n is not advanced.
            continue;
        }
        if (n != 0 && part.front() == '/') part.erase(0, 1);
        // Only the last part keeps a trailing "/": {"a/", "/b/"} gives "a/b/".
        if (n != parts.size() - 1 && !part.empty() && part.back() == '/') part.pop_back();
        ++n;
    }
    std::string url;
    for (std::size_t n = 0; n < parts.size(); ++n) url += (n ? "/" : "") + parts[n];
    return url;
}

std::string createURL(std::initializer_list<std::string> parts) {
    std::vector<std::string> list(parts);
    return createURL(list);
}

uint32_t setTimeout(std::function<void()> closure, double delayMilliseconds) {
    // The id is known only once platform::setTimeout returns, so it sits in a shared cell that the
    // closure captures and reads when it runs.
    auto id = std::make_shared<uint32_t>(0);
    *id = platform::setTimeout(
        [id, closure = std::move(closure)] {
            platform::clearTimeout(*id);
            closure();
        },
        delayMilliseconds);
    return *id;
}

void registerClassAlias(const std::string& alias, RecordFactory factory) {
    // Registering an alias again replaces its factory.
    aliases()[alias] = std::move(factory);
}

bool isClassAliasRegistered(const std::string& alias) {
    return aliases().count(alias) > 0;
}

Json writeRecord(const Record& record) {
    return Json{{"$record", record.recordAlias()}, {"data", record.toRecordData()}};
}

std::shared_ptr<Record> readRecord(const Json& stored) {
    if (!stored.is_object() || !stored.contains("$record") || !stored["$record"].is_string())
        return nullptr;
    auto found = aliases().find(stored["$record"].get<std::string>());
    if (found == aliases().end()) return nullptr;
    auto record = found->second();
    try {
        // Missing "data" reads as an empty object; any std::exception from the record's reader
        // turns the answer into null.
        record->fromRecordData(stored.contains("data") ? stored["data"] : Json::object());
    } catch (const std::exception&) {
        return nullptr;
    }
    return record;
}

}  // namespace backend::utils
