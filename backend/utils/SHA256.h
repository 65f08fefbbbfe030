#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace backend::utils {

// SHA-256 of FIPS 180-4. Static members only.
class SHA256 {
public:
    SHA256();  // always throws: "SHA256 is static container only"

    static constexpr int HASH_SIZE = 32;

    // The digest of all bytes of the source; the source is left untouched.
    static std::array<uint8_t, HASH_SIZE> hash(const std::vector<uint8_t>& source);
    // The Base64 text of the digest of the text's UTF-8 bytes (44 characters).
    static std::string hashString(std::string_view text);
    // Padding and compression over big-endian message words; `bitLength` is
    // the length of the unpadded message in bits.
    static std::array<uint32_t, 8> core(std::vector<uint32_t> words, uint64_t bitLength);
    static constexpr uint32_t rrol(uint32_t word, int count) {
        return (word >> count) | (word << ((32 - count) & 31));
    }
};

}  // namespace backend::utils
