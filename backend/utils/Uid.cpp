/*
 * Builds identifiers from ALLOWED_CHARS: random ones from system random bytes, or seeded ones cut
 * from the SHA-256 Base64 text of the seed.
 */
#include "backend/utils/Uid.h"

#include <cstdint>
#include <random>
#include <vector>

#include "backend/utils/Base64.h"
#include "backend/utils/SHA256.h"
#include "platform/Errors.h"

namespace backend::utils {

namespace {

std::mt19937& randomEngine() {
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

char randomChar() {
    std::uniform_int_distribution<int> pick(0, NUM_ALLOWED_CHARS - 1);
    return ALLOWED_CHARS[pick(randomEngine())];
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
        // n bytes encode to at least n Base64 characters, so the cut keeps exactly length of them:
        // 16 bytes give 24 characters, cut to 16.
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
        // A candidate with '/' or '+' is rejected and its first character appended to the hashed
        // text, so the retries repeat for the same seed.
        s += candidate[0];
    }
}

}  // namespace backend::utils
