/*
 * Computes SHA-256 digests. hash packs bytes into big-endian 32-bit words, core pads them and
 * compresses each 512-bit block, and hashString turns the digest into Base64 text. Every member is
 * static, and they share only the constant tables below.
 */
#include "backend/utils/SHA256.h"

#include "backend/utils/Base64.h"
#include "platform/Errors.h"

namespace backend::utils {

namespace {

// One constant per round t of the 64-round compression loop.
constexpr std::array<uint32_t, 64> K = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Starting state of the eight hash words, copied afresh for each digest.
constexpr std::array<uint32_t, 8> H = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

}  // namespace

SHA256::SHA256() {
    throw platform::Error("SHA256 is static container only");
}

std::array<uint32_t, 8> SHA256::core(std::vector<uint32_t> words, uint64_t bitLength) {
    // Append the 1 bit, zeros, and the 64-bit length so that the message
    // fills whole 512-bit blocks.
    const std::size_t lastWord = bitLength / 32;
    // lastWord holds the first bit after the message; it is added when the message ends on a word
    // boundary, e.g. 4 bytes give bitLength 32 and lastWord 1.
    if (words.size() <= lastWord) words.resize(lastWord + 1, 0);
    // Clears the bits after the message; the zero case is handled apart because a shift by 32 is
    // undefined. For "abc", bitLength 24 keeps the top 24 bits.
    words[lastWord] &= bitLength % 32 == 0 ? 0u : ~0u << (32 - bitLength % 32);
    words[lastWord] |= 0x80000000u >> (bitLength % 32);
    // Words past lastWord are dropped so that the padding is really zero.
    words.resize(lastWord + 1);
    // Rounds lastWord plus two length words up to whole blocks: "abc" gives (0+3+15)/16*16 = 16
    // words; 56 bytes give lastWord 14 and 32 words, since the length no longer fits after the 1
    // bit.
    const std::size_t total = (lastWord + 3 + 15) / 16 * 16;
    words.resize(total, 0);
    words[total - 2] = static_cast<uint32_t>(bitLength >> 32);
    words[total - 1] = static_cast<uint32_t>(bitLength);

    std::array<uint32_t, 8> h = H;
    std::array<uint32_t, 64> w{};
    for (std::size_t block = 0; block < total; block += 16) {
        for (int t = 0; t < 16; ++t) w[t] = words[block + t];
        // Each later schedule word mixes four earlier ones, all sums wrapping modulo 2^32.
        for (int t = 16; t < 64; ++t) {
            const uint32_t s0 = rrol(w[t - 15], 7) ^ rrol(w[t - 15], 18) ^ (w[t - 15] >> 3);
            const uint32_t s1 = rrol(w[t - 2], 17) ^ rrol(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
        for (int t = 0; t < 64; ++t) {
            const uint32_t t1 =
                k + (rrol(e, 6) ^ rrol(e, 11) ^ rrol(e, 25)) + ((e & f) ^ (~e & g)) + K[t] + w[t];
            const uint32_t t2 =
                (rrol(a, 2) ^ rrol(a, 13) ^ rrol(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            k = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // The block's result is added into the running state, which feeds the next block.
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        h[5] += f;
        h[6] += g;
        h[7] += k;
    }
    return h;
}

std::array<uint8_t, SHA256::HASH_SIZE> SHA256::hash(const std::vector<uint8_t>& source) {
    // Byte i goes into word i/4 at shift 24-8*(i%4): bytes 61 62 63 become word 0x61626300, and a
    // trailing partial word is zero-filled.
    std::vector<uint32_t> words((source.size() + 3) / 4, 0);
    for (std::size_t i = 0; i < source.size(); ++i)
        words[i / 4] |= uint32_t(source[i]) << (24 - 8 * (i % 4));
    const auto h = core(std::move(words), uint64_t(source.size()) * 8);
    std::array<uint8_t, HASH_SIZE> out{};
    for (int i = 0; i < 8; ++i)
        for (int b = 0; b < 4; ++b) out[i * 4 + b] = uint8_t(h[i] >> (24 - 8 * b));
    return out;
}

std::string SHA256::hashString(std::string_view text) {
    const auto digest = hash(std::vector<uint8_t>(text.begin(), text.end()));
    return Base64::encodeByteArray(std::vector<uint8_t>(digest.begin(), digest.end()));
}

}  // namespace backend::utils
