/*
 * Reads single pixels of an RGBA image and writes a whole image out as a PNG through SDL_image,
 * tracing the SDL error when that fails.
 */
#include "platform/Png.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/Trace.h"

namespace platform {

uint32_t RgbaImage::argbAt(int x, int y) const {
    // Four bytes per pixel, rows packed with no padding: pixel (2, 1) of a 10-wide image starts at
    // byte (1*10+2)*4 = 48.
    const auto* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

bool savePng(const std::filesystem::path& path, const RgbaImage& image) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(image.pixels.data()), image.width, image.height, 32, image.width * 4,
        SDL_PIXELFORMAT_ABGR8888);
    if (!surface) {
        trace("savePng(): " + std::string(SDL_GetError()));
        return false;
    }
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!ok) trace("savePng(): cannot write " + path.string() + ": " + SDL_GetError());
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace platform
