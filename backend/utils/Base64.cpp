/*
 * Encodes bytes and text as padded Base64 and decodes it back strictly, through the BASE64_CHARS
 * alphabet and a reverse table built on first use.
 */
#include "backend/utils/Base64.h"

#include <array>

#include "platform/Errors.h"

namespace backend::utils {

// Static members only; making an instance always throws.
Base64::Base64() {
    throw platform::Error("Base64 class is static container only");
}

std::string Base64::encodeByteArray(const std::vector<uint8_t>& bytes) {
    std::string out;
    // Four characters per started group of three bytes: 4 bytes give 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Handles whole groups of three; the one or two bytes left over are padded below.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += BASE64_CHARS[(n >> 18) & 63];
        out += BASE64_CHARS[(n >> 12) & 63];
        out += BASE64_CHARS[(n >> 6) & 63];
        out += BASE64_CHARS[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t n = bytes[i] << 16;
        if (rest == 2) n |= bytes[i + 1] << 8;
        out += BASE64_CHARS[(n >> 18) & 63];
        out += BASE64_CHARS[(n >> 12) & 63];
        // One leftover byte gives two characters and "=="; two give three characters and "=".
        out += rest == 2 ? BASE64_CHARS[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Base64::encode(std::string_view text) {
    return encodeByteArray(std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t>& Base64::decodeToByteArray(std::string_view text, std::vector<uint8_t>& out) {
    // Built once. Characters outside the first 64 alphabet entries, "=" included, map to -1.
    static const std::array<int8_t, 256> index = [] {
        std::array<int8_t, 256> table{};
        table.fill(-1);
        for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(BASE64_CHARS[i])] = int8_t(i);
        return table;
    }();
    out.clear();
    // A length that is not a multiple of four, such as 6, throws before any byte is read.
    if (text.size() % 4 != 0) throw platform::Error("Invalid Base64 text: length");
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int values[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // "=" is taken only in the third or fourth place of the last group; any character
            // after a "=" throws.
            if (c == '=' && last && k >= 2) {
                values[k] = 0;
                ++padding;
            } else if (padding > 0 || (values[k] = index[static_cast<uint8_t>(c)]) < 0) {
                throw platform::Error("Invalid Base64 text: character");
            }
        }
        const uint32_t n = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
        out.push_back(uint8_t(n >> 16));
        // Each "=" drops one byte: "xy==" yields one byte and "xyz=" yields two.
        if (padding < 2) out.push_back(uint8_t(n >> 8));
        if (padding < 1) out.push_back(uint8_t(n));
    }
    return out;
}

std::vector<uint8_t> Base64::decodeToByteArray(std::string_view text) {
    std::vector<uint8_t> out;
    decodeToByteArray(text, out);
    return out;
}

std::string Base64::decode(std::string_view text) {
    auto bytes = decodeToByteArray(text);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace backend::utils
