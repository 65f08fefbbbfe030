/*
 * Parses the header of ATF data: checks the signature, finds where the fields start, maps the
 * format code to a texture format name, and reads the size exponents, texture count and cube-map
 * flag. The bytes themselves are kept shared, unparsed.
 */
#include "engine/assets/textures/AtfData.h"

#include "platform/Errors.h"

namespace engine::textures {

bool AtfData::isAtfData(const Bytes& data) {
    return data.size() >= 3 && data[0] == 'A' && data[1] == 'T' && data[2] == 'F';
}

AtfData::AtfData(std::shared_ptr<const Bytes> data) {
    if (!data || !isAtfData(*data)) throw platform::ArgumentError("Invalid ATF data");
    const Bytes& bytes = *data;
    std::size_t position = 6;
    auto readByte = [&]() -> uint8_t {
        if (position >= bytes.size())
            throw platform::RangeError("End of file was encountered.", 2030);
        return bytes[position++];
    };
    // A 0xFF at byte 6 marks the longer header, whose fields start at byte 12.
    if (bytes.size() > 6 && bytes[6] == 0xFF) position = 12;

    const uint8_t formatByte = readByte();
    // The low seven bits give the format; the top bit marks a cube map.
    switch (formatByte & 0x7F) {
        case 0:
        case 1:
            mFormat = "bgra";
            break;
        case 2:
        case 3:
        case 12:
            mFormat = "compressed";
            break;
        case 4:
        case 5:
        case 13:
            mFormat = "compressedAlpha";
            break;
        default:
            throw platform::Error("Invalid ATF format");
    }
    // Sizes beyond 2^30 cannot be held in 32 bits and no GPU takes them.
    const uint8_t widthBits = readByte();
    const uint8_t heightBits = readByte();
    if (widthBits > 30 || heightBits > 30) throw platform::Error("Invalid ATF format");
    // Sizes are powers of two; e.g. 9 gives 512.
    mWidth = int32_t{1} << widthBits;
    mHeight = int32_t{1} << heightBits;
    mNumTextures = readByte();
    mIsCubeMap = (formatByte & 0x80) != 0;

    const uint8_t extension = bytes[5];
    // The reads above required at least ten bytes. In the longer header a non-zero byte 5 sets the
    // count: odd gives 1, even gives half, e.g. 20 gives 10.
    if (bytes[6] == 0xFF && extension != 0) mNumTextures = (extension & 1) ? 1 : extension >> 1;
    mData = std::move(data);
}

}  // namespace engine::textures
