/*
 * Checks the backend's small helpers one at a time: Base64 and SHA-256 against fixed vectors, ID
 * generation, placeholder formatting, URL joining, callback dispatch, W3C date text, score
 * parsing, the zlib-and-Base64 body codec, JSON number narrowing and the nesting limit on outside
 * JSON. Each test calls a helper directly with literal input and compares the exact output or the
 * exact platform::Error message. A change in a helper's wording, rounding or padding therefore
 * fails here. The two helpers in the anonymous namespace turn digests into hex and strings into
 * byte vectors for the byte-array APIs.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <optional>

#include "backend/RestService.h"
#include "backend/Score.h"
#include "backend/utils/Base64.h"
#include "backend/utils/Callbacks.h"
#include "backend/utils/DateUtil.h"
#include "backend/utils/Format.h"
#include "backend/utils/JsonNumbers.h"
#include "backend/utils/SHA256.h"
#include "backend/utils/Uid.h"
#include "backend/utils/Url.h"
#include "platform/Errors.h"
#include "platform/store/OutsideJson.h"

using namespace backend;
using namespace backend::utils;

namespace {

// Writes each byte as two lowercase hex digits, high nibble first, so 32 bytes become the
// 64-character strings in the vectors; a byte 0xe3 gives "e" then "3".
std::string hex(const std::array<uint8_t, 32>& digest) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (uint8_t b : digest) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Copies each char into one byte, so the byte-array APIs get exactly the bytes of the literal
// text.
std::vector<uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace

// Inputs of one to six characters cover two padding characters, one and none. The empty pair
// checks that nothing encodes to nothing and decodes back to nothing.
TEST(Base64, EncodesAndDecodesTheRfcVectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Base64::encode(plain), encoded) << plain;
        EXPECT_EQ(Base64::decode(encoded), plain) << encoded;
    }
    // All byte values survive, and the encoder uses the whole alphabet.
    std::vector<uint8_t> all(256);
    // Each value 0 to 255 occurs once, so every 6-bit group the encoder can produce is exercised.
    for (int i = 0; i < 256; ++i) all[i] = uint8_t(i);
    // 256 bytes make 85 full groups of three plus one byte, so the text is 86 × 4 = 344 characters
    // ending in "==".
    const std::string text = Base64::encodeByteArray(all);
    EXPECT_EQ(Base64::decodeToByteArray(text), all);
    // Re-encoding the decoded bytes must give the same text, so the decoder drops nothing and adds
    // nothing.
    EXPECT_EQ(Base64::encodeByteArray(Base64::decodeToByteArray(text)), text);
}

TEST(Base64, DecodingReplacesTheOutputAndRefusesMalformedText) {
    // The output starts with five unrelated bytes; expecting exactly "fo" afterwards shows that
    // decoding replaces the vector's contents rather than appending to them.
    std::vector<uint8_t> out = {1, 2, 3, 4, 5};
    Base64::decodeToByteArray("Zm8=", out);
    EXPECT_EQ(out, bytes("fo"));
    // Each text breaks a different rule: a length not divisible by four, a space, a character
    // outside the alphabet, three padding characters, data after padding, and padding at the
    // start.
    for (const char* bad : {"Zm8", "Zm 8", "Zm8*", "Z===", "Zm=8", "=m8A"})
        EXPECT_THROW(Base64::decodeToByteArray(bad), platform::Error) << bad;
    // The class only offers static members; constructing it throws platform::Error.
    EXPECT_THROW(Base64(), platform::Error);
}

// 55, 56 and 64 bytes sit where the length field still fits in the last block, no longer fits, and
// fills a whole block. The million-character case runs many blocks through the compressor.
TEST(SHA256, MatchesTheStandardVectors) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55, 56 and 64 bytes: the padding boundaries.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    // Only the message size goes into the failure text, because the largest message is a million
    // characters long.
    for (const auto& [message, digest] : cases)
        EXPECT_EQ(hex(SHA256::hash(bytes(message))), digest) << message.size();

    // hashString returns the digest as Base64, not hex. 32 bytes are ten groups of three plus two
    // bytes, so the text has 11 × 4 = 44 characters with one "=".
    const std::string text = SHA256::hashString("abc");
    EXPECT_EQ(text, "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
    EXPECT_EQ(text.size(), 44u);
    EXPECT_THROW(SHA256(), platform::Error);
}

// Without arguments an ID has 16 characters, all taken from ALLOWED_CHARS; 200 draws make it
// likely that any character outside that set would show up.
TEST(Utils, CreateUIDMakesIdsOfTheAllowedCharacters) {
    const std::string allowed = ALLOWED_CHARS;
    for (int i = 0; i < 200; ++i) {
        const std::string id = createUID();
        ASSERT_EQ(id.size(), 16u);
        EXPECT_EQ(id.find_first_not_of(allowed), std::string::npos) << id;
    }
    // Two unseeded calls must differ, so unseeded IDs are not fixed.
    EXPECT_NE(createUID(), createUID());
    EXPECT_EQ(createUID(0), "");
    // A seed makes the ID reproducible: the same seed and length repeat it, and a seed differing
    // in one character gives a different ID. 43 is the longest seeded length, and 44 throws with
    // this exact message.
    const std::string seeded = createUID(43, "abc");
    EXPECT_EQ(seeded.size(), 43u);
    EXPECT_EQ(seeded, createUID(43, "abc"));
    EXPECT_EQ(seeded.find_first_not_of(allowed), std::string::npos);
    EXPECT_NE(createUID(16, "abd"), createUID(16, "abc"));
    try {
        createUID(44, "abc");
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "Maximum length of seeded UID is 43 characters");
    }
}

// Each "{n}" is replaced by args[n], and a placeholder with no matching argument stays as written.
// The dollar cases show that replacement text is read with regex-style patterns: "$$" gives one
// "$", "$&" gives back the matched placeholder, and "$`" and "$'" give the text before and after
// it. In "a{0}b" that text is "a" and "b", so "[$`|$']" becomes "[a|b]".
TEST(Utils, FormatStringReplacesPlaceholders) {
    struct Case {
        std::string format;
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {"{0}-{1}-{0}", {"a", "b"}, "a-b-a"},
        {"HttpStatus: {0}", {"0"}, "HttpStatus: 0"},
        {"{0} and {2}", {"x"}, "x and {2}"},
        {"{0}", {"$$"}, "$"},
        {"<{0}>", {"$&"}, "<{0}>"},
        {"a{0}b", {"[$`|$']"}, "a[a|b]b"},
        {"no placeholders", {"x"}, "no placeholders"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatString(c.format, c.args), c.expected) << c.format;
    // JSON arguments are turned into text first: the integer 1200 prints without a fraction and
    // 2.5 prints as written.
    EXPECT_EQ(formatString("{0}", Json::array({"x"})), "x");
    EXPECT_EQ(formatString("{0}/{1}", Json::array({1200, 2.5})), "1200/2.5");
}

// Parts are joined with exactly one "/" between them and empty parts are skipped. A leading slash
// on the first part and a trailing slash on the last part are kept. A part that already carries
// the separating slash gets no second one, and an empty list gives "".
TEST(Utils, CreateURLJoinsParts) {
    struct Case {
        std::vector<std::string> parts;
        std::string expected;
    };
    const Case cases[] = {
        {{"/api/games/", "g1", "", "/scores/"}, "/api/games/g1/scores/"},
        {{"a", "", "b"}, "a/b"},
        {{"/x/"}, "/x/"},
        {{"/api/games", "tarnquistell-delvaroon", "leaderboards/highscores?t=allTime"},
         "/api/games/tarnquistell-delvaroon/leaderboards/highscores?t=allTime"},
        {{"entities", ".player", ""}, "entities/.player"},
        {{}, ""},
    };
    for (auto c : cases) EXPECT_EQ(createURL(c.parts), c.expected);
}

// execute passes only as many arguments as the function declares. With one argument the second
// parameter stays an empty std::any ("null"). With three arguments the third is dropped. An empty
// Function is skipped without an error.
TEST(Utils, ExecuteCallsWithTheDeclaredArguments) {
    std::vector<std::string> seen;
    platform::Function two([&](std::string a, std::any b) {
        seen.push_back(a + ":" + (b.has_value() ? "set" : "null"));
    });
    execute(two, std::string("one"));
    execute(two, std::string("x"), std::string("y"), std::string("dropped"));
    execute(platform::Function(), 1, 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"one:null", "x:set"}));
}

// Each pair is checked in both directions. Milliseconds appear only when they are not zero, always
// as three digits (".005", ".120"). Years are not padded to four digits, and a leap day
// round-trips.
TEST(DateUtil, WritesW3CText) {
    const std::pair<double, const char*> cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {Date(1772356537000.0), "2026-03-01T09:15:37Z"},
        {Date(1772356537005.0), "2026-03-01T09:15:37.005Z"},
        {Date(1772356537120.0), "2026-03-01T09:15:37.120Z"},
        {-30610224000000.0, "1000-01-01T00:00:00Z"},
        {-59011459200000.0, "100-01-01T00:00:00Z"},
        {951782400000.0, "2000-02-29T00:00:00Z"},
    };
    for (const auto& [date, text] : cases) {
        EXPECT_EQ(DateUtil::toString(date), text);
        EXPECT_EQ(DateUtil::parse(std::string(text)), date) << text;
    }
    // An empty optional passes through either direction as an empty optional instead of throwing.
    EXPECT_FALSE(DateUtil::toString(std::optional<Date>()).has_value());
    EXPECT_FALSE(DateUtil::parse(std::optional<std::string>()).has_value());
}

// Offsets are taken off to reach UTC, seconds may be left out, and fractions are cut to whole
// milliseconds (".123456" adds 123, not 123.456). A day past the end of its month carries into the
// next month, so day 30 of a 28-day February reads as day 2 of March.
TEST(DateUtil, ReadsZonesFractionsAndCarries) {
    const double nineFifteen = DateUtil::parse(std::string("2026-03-01T09:15:00Z"));
    const std::pair<const char*, double> cases[] = {
        {"2026-03-01T10:15+01:00", nineFifteen},
        {"2026-03-01T04:15-05:00", nineFifteen},
        {"2026-03-01T09:15Z", nineFifteen},
        {"2026-03-01T09:15:00.5Z", nineFifteen + 500},
        {"2026-03-01T09:15:00.123456Z", nineFifteen + 123},
        {"2026-02-30T09:15:00Z", DateUtil::parse(std::string("2026-03-02T09:15:00Z"))},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(DateUtil::parse(std::string(text)), expected) << text;
}

// The texts lack a zone, a time or a date, have a non-digit month or an offset without minutes, or
// are not a date at all. rfind with position 0 equals 0 only when the message starts with the
// expected prefix, so the wording after the prefix is free.
TEST(DateUtil, RefusesTextWithoutZoneOrTime) {
    for (const char* bad : {"2026-03-01", "2026-03-01T09:15:00", "T09:15Z", "2026-xx-01T09:15Z",
                            "2026-03-01T09:15+01", "nonsense"}) {
        try {
            DateUtil::parse(std::string(bad));
            ADD_FAILURE() << bad;
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message().rfind(std::string("Unable to parse the string [") + bad +
                                            "] into a date. The internal error was: ",
                                        0),
                      0u)
                << e.message();
        }
    }
}

// A string value is read from its leading number: spaces are skipped, trailing junk is ignored,
// and "0x" selects hex, so "0x1F" gives 31. Text without a number gives 0, a fraction is cut
// toward zero, and 4294967297 = 2^32 + 1 wraps to 1 in 32 bits.
TEST(Score, ReadsLeaderboardElements) {
    const std::pair<Json, int32_t> values[] = {
        {"1200", 1200}, {1200, 1200}, {" 42abc", 42}, {"0x1F", 31},
        {"abc", 0},     {12.7, 12},   {"-5", -5},     {"4294967297", 1},
    };
    for (const auto& [value, expected] : values) {
        const Score score = Score::fromObject(Json{{"playerId", "p1"},
                                                   {"playerName", "Ann"},
                                                   {"value", value},
                                                   {"createdAt", "2026-03-01T09:15:37Z"},
                                                   {"country", "AT"}});
        EXPECT_EQ(score.value(), expected) << value.dump();
    }
    // A missing playerId gives an empty optional, and toString writes a missing country as "null".
    // A createdAt that is not date text makes fromObject throw.
    const Score score = Score::fromObject(
        Json{{"value", 7}, {"playerName", "Bo"}, {"createdAt", "2026-03-01T09:15:37Z"}});
    EXPECT_FALSE(score.playerId().has_value());
    EXPECT_EQ(
        score.toString(),
        "[Score playerName=\"Bo\" value=\"7\" country=\"null\" date=\"2026-03-01T09:15:37Z\"]");
    EXPECT_THROW(Score::fromObject(Json{{"value", 1}, {"createdAt", "yesterday"}}),
                 platform::Error);
}

// decode takes Base64 text holding a zlib stream and returns the JSON inside it; an empty string
// gives JSON null. The round trip with non-ASCII keys and values shows that UTF-8 passes
// unchanged.
TEST(RestService, BodiesAreZlibAndBase64) {
    // Texts made by another zlib implementation read back.
    EXPECT_TRUE(RestService::decode("eJzLK83JAQAEXwG8").is_null());
    EXPECT_EQ(RestService::decode("eJyLjgUAARUAuQ=="), Json::array());
    EXPECT_EQ(RestService::decode("eJyrVirISaxMLfJLzE1VslIKAHOUdJTKEnNKgQKGRgYGtQDmuwvA"),
              (Json{{"playerName", "Player"}, {"value", 1200}}));
    EXPECT_TRUE(RestService::decode("").is_null());
    const Json data{{"a", Json::array({1, "b", nullptr})}, {"ü", "€"}};
    EXPECT_EQ(RestService::decode(RestService::encode(data)), data);
    EXPECT_EQ(RestService::decode(RestService::encode(nullptr)), Json());
    EXPECT_THROW(RestService::decode("Zm9vYmFy"), platform::Error);  // no zlib stream
}

// Without headers the body is returned as it is, and "Content-Encoding: zlib" makes it decoded.
// "X-Content-Encoding" takes precedence when both are present, so "none" lets the number 5 through
// untouched. Any other value throws and names the encoding.
TEST(RestService, ResponseBodiesFollowTheirEncoding) {
    EXPECT_EQ(RestService::getBodyFromResponse(Json{{"body", Json{{"a", 1}}}}), (Json{{"a", 1}}));
    EXPECT_EQ(RestService::getBodyFromResponse(
                  Json{{"headers", {{"Content-Encoding", "zlib"}}}, {"body", "eJyLjgUAARUAuQ=="}}),
              Json::array());
    EXPECT_EQ(RestService::getBodyFromResponse(
                  Json{{"headers", {{"X-Content-Encoding", "none"}, {"Content-Encoding", "zlib"}}},
                       {"body", 5}}),
              Json(5));
    try {
        RestService::getBodyFromResponse(Json{{"headers", {{"X-Content-Encoding", "br"}}}});
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "Invalid body compression: br");
    }
    // An array value is joined with commas before percent-encoding, so the space, the comma and
    // the ampersand become %20, %2C and %26.
    EXPECT_EQ(RestService::encodeForUri(Json{{"t", "allTime"}}), "t=allTime");
    EXPECT_EQ(RestService::encodeForUri(Json{{"p", Json::array({"a b", "c&d"})}}),
              "p=a%20b%2Cc%26d");
}

// jsonInt32 accepts only JSON numbers with no fractional part inside the int32 range, so "404.0"
// passes and "3.5" does not. Values one past either end, 1e300, quoted digits, booleans and null
// all give an empty optional. jsonTime accepts a large millisecond count but refuses 1e300 and
// date strings.
TEST(JsonNumbers, OutsideNumbersConvertOnlyWhenTheyFit) {
    using backend::utils::jsonInt32;
    using backend::utils::jsonTime;
    const std::pair<const char*, std::optional<int32_t>> ints[] = {
        {"200", 200},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"2147483648", {}},
        {"-2147483649", {}},
        {"18446744073709551615", {}},
        {"1e300", {}},
        {"-1e300", {}},
        {"3.5", {}},
        {"404.0", 404},
        {"\"200\"", {}},
        {"true", {}},
        {"null", {}},
    };
    for (const auto& [text, expected] : ints)
        EXPECT_EQ(jsonInt32(Json::parse(text)), expected) << text;
    EXPECT_EQ(jsonTime(Json::parse("1767225600000")), 1767225600000.0);
    EXPECT_FALSE(jsonTime(Json::parse("1e300")).has_value());
    EXPECT_FALSE(jsonTime(Json::parse("\"2026-01-01T00:00:00Z\"")).has_value());
}

TEST(OutsideJson, NestingBeyondTheLimitIsRefused) {
    // Brackets inside strings are not counted, so the depth is 3: the object, the array and the
    // inner object.
    EXPECT_EQ(platform::jsonNestingDepth(R"({"a": [1, {"b": "[[[["}]})"), 3);
    // An escaped quote does not end the string, so the brackets after it are still string content.
    EXPECT_EQ(platform::parseOutsideJson(R"({"a": "\"[[" })")["a"], "\"[[");
    // 100,000 levels are refused with the limit in the message, before any recursive parse could
    // take up the stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    try {
        platform::parseOutsideJson(deep);
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "JSON nested deeper than 64 levels");
    }
    // Truncated JSON is refused with platform::Error as well. 64 levels is exactly the limit and
    // is accepted.
    EXPECT_THROW(platform::parseOutsideJson("{\"a\": "), platform::Error);
    EXPECT_NO_THROW(platform::parseOutsideJson(std::string(64, '[') + std::string(64, ']')));
}
