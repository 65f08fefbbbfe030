#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace backend::utils {

// Base64 of RFC 4648, section 4: the standard alphabet, "=" padding, no line
// breaks. Static members only.
class Base64 {
public:
    Base64();  // always throws: "Base64 class is static container only"

    static constexpr std::string_view BASE64_CHARS =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

    static std::string encodeByteArray(const std::vector<uint8_t>& bytes);
    static std::string encode(std::string_view text);
    // Decodes canonical text (alphabet characters only, padded to a multiple
    // of four). Anything else is refused with a platform::Error, since the
    // texts come from the network. The bytes replace the contents of `out`.
    static std::vector<uint8_t>& decodeToByteArray(std::string_view text,
                                                   std::vector<uint8_t>& out);
    static std::vector<uint8_t> decodeToByteArray(std::string_view text);
    static std::string decode(std::string_view text);
};

}  // namespace backend::utils
