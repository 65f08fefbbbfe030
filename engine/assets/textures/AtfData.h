#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::textures {

// The header of an ATF file (the runtime's compressed texture container):
// format, size, number of textures and cube-map flag. The image data itself
// is left to the texture upload.
class AtfData {
public:
    using Bytes = std::vector<uint8_t>;

    // Throws ArgumentError "Invalid ATF data" without the "ATF" signature,
    // Error "Invalid ATF format" for an unknown format code, and a RangeError
    // naming the end of the data when the header is cut short.
    explicit AtfData(std::shared_ptr<const Bytes> data);

    static bool isAtfData(const Bytes& data);

    const std::string& format() const { return mFormat; }
    int32_t width() const { return mWidth; }
    int32_t height() const { return mHeight; }
    int32_t numTextures() const { return mNumTextures; }
    bool isCubeMap() const { return mIsCubeMap; }
    const std::shared_ptr<const Bytes>& data() const { return mData; }

private:
    std::string mFormat;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mNumTextures = 0;
    bool mIsCubeMap = false;
    std::shared_ptr<const Bytes> mData;
};

}  // namespace engine::textures
