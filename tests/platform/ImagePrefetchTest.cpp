/*
 * Tests ImagePrefetch, which is given a list of image files to decode ahead of use. take() hands
 * each result out at most once and returns whether it had one, and clear() drops whatever is still
 * held. A result taken must match reading and decoding the file directly, including the error text
 * of a failed or unreadable file.
 */
#include "platform/media/ImagePrefetch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Png.h"
#include "platform/media/ImageFile.h"
#include "tests/support/TestSupport.h"

using platform::ImagePrefetch;

namespace {

// Pixels vary with their index and each file's width differs, so a result handed out for the wrong
// file would not compare equal.
platform::RgbaImage gradient(int width, int height) {
    platform::RgbaImage image{width, height, {}};
    for (int i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(),
                            {static_cast<uint8_t>(i), static_cast<uint8_t>(i / 7),
                             static_cast<uint8_t>(i % 13), 200});
    return image;
}

}  // namespace

// What a file decoded ahead gives is what decoding it at its load gives:
// pixels, or the failure and its reason. Files that are not PNGs, files never
// given and files taken once are left to the load.
TEST(ImagePrefetch, HandsOutWhatDecodingTheFileGivesOnce) {
    testsupport::TempDir dir;
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 6; ++i) {
        files.push_back(dir.path() / ("image" + std::to_string(i) + ".png"));
        ASSERT_TRUE(platform::savePng(files.back(), gradient(40 + i, 30)));
    }
    // broken.png has a PNG signature and nothing more, missing.png is never written, and text.gif
    // has a GIF signature. The first two still get a prefetched result; the last gets none.
    const auto broken = dir.path() / "broken.png", missing = dir.path() / "missing.png",
               text = dir.path() / "text.gif";
    std::ofstream(broken, std::ios::binary) << "\x89PNG\r\n\x1a\n and then nothing";
    std::ofstream(text, std::ios::binary) << "GIF89a but not really";
    std::vector<std::filesystem::path> given = files;
    given.insert(given.end(), {broken, missing, text});
    ImagePrefetch::start(given, 3);

    for (const auto& file : given) {
        SCOPED_TRACE(file.filename().string());
        std::optional<platform::RgbaImage> image;
        std::string error;
        if (file == text) {
            EXPECT_FALSE(ImagePrefetch::take(file, image, &error));
            continue;
        }
        ASSERT_TRUE(ImagePrefetch::take(file, image, &error));
        std::string expectedError;
        std::optional<platform::RgbaImage> expected;
        // The expected result comes from the same read-then-decode path, with the unreadable file
        // mapped to its own message.
        if (auto bytes = platform::Files::readBytes(file))
            expected = platform::decodeImage(*bytes, &expectedError);
        else
            expectedError = "the file cannot be read";
        ASSERT_EQ(image.has_value(), expected.has_value());
        EXPECT_EQ(error, expectedError);
        if (image) {
            EXPECT_EQ(image->width, expected->width);
            EXPECT_EQ(image->pixels, expected->pixels);
        }
        EXPECT_FALSE(ImagePrefetch::take(file, image, &error));  // once only
    }
    std::optional<platform::RgbaImage> image;
    EXPECT_FALSE(ImagePrefetch::take(dir.path() / "never.png", image));

    // Cleared, nothing is handed out any more.
    ImagePrefetch::start(files);
    // clear() right after start() leaves nothing, even for a file the new start was given.
    ImagePrefetch::clear();
    EXPECT_FALSE(ImagePrefetch::take(files[0], image));
}
