/*
 * Builds a texture atlas from sprite definitions. Each definition is drawn onto its own ARGB
 * surface at the atlas scale, or at its fixed scale, and may be trimmed to its opaque bounds. All
 * surfaces are then packed into one sheet with stb_rect_pack, painted at their packed spots, and
 * written out as a PNG plus a TextureAtlas XML. The XML lists each region, and frame offsets let a
 * trimmed region be placed back in its full frame. Every Rendered item owns its surface until
 * writeAtlas has painted it.
 */
#include "tools/assetgen/Atlas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

#include "tools/assetgen/Draw.h"

namespace assetgen {

namespace {

constexpr int kGap = 2;  // transparent pixels between regions, so bilinear sampling never bleeds
// This is the height limit handed to the packer and the widest sheet tried.
constexpr int kMaxSide = 2048;

struct Rendered {
    const SpriteDef* def;
    cairo_surface_t* surface;  // trimmed pixels
    // The untrimmed size is kept so that the XML can describe the full frame of a trimmed region.
    int fullWidth, fullHeight;
    int left, top;  // trimmed offset inside the full frame
    int x = 0, y = 0;
};

Rendered render(const SpriteDef& def, double atlasScale) {
    // A positive fixedPixelScale overrides the atlas scale; a 36 unit wide sprite at scale 2
    // renders 72 pixels wide.
    double s = def.fixedPixelScale > 0 ? def.fixedPixelScale : atlasScale;
    int w = static_cast<int>(std::lround(def.width * s)),
        h = static_cast<int>(std::lround(def.height * s));
    if (w <= 0 || h <= 0) throw std::runtime_error("region " + def.name + " has no size");
    cairo_surface_t* full = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(full);
    cairo_scale(cr, s, s);
    def.draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(full);

    // The box starts empty (max below min) and grows around every pixel whose top byte, the alpha
    // of a native-endian ARGB32 word, is nonzero.
    int minX = w, minY = h, maxX = -1, maxY = -1;
    if (def.trim) {
        const unsigned char* data = cairo_image_surface_get_data(full);
        int stride = cairo_image_surface_get_stride(full);
        for (int y = 0; y < h; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
            for (int x = 0; x < w; ++x)
                if (row[x] >> 24) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        }
    }
    // With trimming off, or with no opaque pixel found (maxX still -1), the whole frame is kept.
    if (!def.trim || maxX < 0) minX = 0, minY = 0, maxX = w - 1, maxY = h - 1;
    int tw = maxX - minX + 1, th = maxY - minY + 1;
    // When nothing was trimmed, the full surface is returned as it is, with zero offsets.
    if (tw == w && th == h) return {&def, full, w, h, 0, 0};
    cairo_surface_t* trimmed = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
    cr = cairo_create(trimmed);
    // SOURCE copies the pixels, alpha included, instead of blending them over the new surface's
    // clear pixels.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, full, -minX, -minY);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(full);
    return {&def, trimmed, w, h, minX, minY};
}

// Packs into the narrowest width that keeps the sheet within the size limit and
// no taller than wide; answers the used height.
int pack(std::vector<Rendered>& items, int& sheetWidth) {
    // Each rectangle is padded by kGap on its right and bottom. A width is skipped if the regions
    // do not fit, or if the sheet would come out taller than wide while a wider sheet is still
    // left; at 2048 any height up to the limit is accepted.
    for (int width : {256, 512, 1024, 2048}) {
        std::vector<stbrp_rect> rects(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            rects[i].id = static_cast<int>(i);
            rects[i].w = cairo_image_surface_get_width(items[i].surface) + kGap;
            rects[i].h = cairo_image_surface_get_height(items[i].surface) + kGap;
        }
        // The packer gets one node per pixel of width.
        std::vector<stbrp_node> nodes(width);
        stbrp_context ctx;
        stbrp_init_target(&ctx, width, kMaxSide, nodes.data(), width);
        if (!stbrp_pack_rects(&ctx, rects.data(), static_cast<int>(rects.size()))) continue;
        int used = 0;
        // The used height is the lowest bottom edge, gap included.
        for (const stbrp_rect& r : rects) used = std::max(used, r.y + r.h);
        if (used > width && width < kMaxSide) continue;
        for (const stbrp_rect& r : rects) items[r.id].x = r.x, items[r.id].y = r.y;
        sheetWidth = width;
        return used;
    }
    throw std::runtime_error("atlas regions do not fit in 2048 x 2048 pixels");
}

}  // namespace

void writeAtlas(const std::filesystem::path& dir, const std::string& name,
                const std::vector<SpriteDef>& sprites, double scale) {
    std::set<std::string> names;
    std::vector<Rendered> items;
    for (const SpriteDef& def : sprites) {
        // insert reports false for a name seen before, and the whole atlas is refused before
        // anything is packed.
        if (!names.insert(def.name).second)
            throw std::runtime_error("duplicate region " + def.name);
        items.push_back(render(def, scale));
    }
    int width = 0;
    int height = pack(items, width);
    // The height is rounded up to a multiple of 4: 130 becomes 132, and 132 stays 132.
    height = (height + 3) & ~3;

    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(sheet);
    // SOURCE copies each region's pixels, alpha included, instead of blending them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TextureAtlas imagePath=\"" << name
        << ".png\">\n";
    for (const Rendered& it : items) {
        int w = cairo_image_surface_get_width(it.surface),
            h = cairo_image_surface_get_height(it.surface);
        cairo_set_source_surface(cr, it.surface, it.x, it.y);
        cairo_rectangle(cr, it.x, it.y, w, h);
        cairo_fill(cr);
        xml << "  <SubTexture name=\"" << it.def->name << "\" x=\"" << it.x << "\" y=\"" << it.y
            << "\" width=\"" << w << "\" height=\"" << h << "\"";
        // Frame attributes are written only for trimmed regions; a region trimmed 3 pixels from
        // the left gets frameX="-3".
        if (w != it.fullWidth || h != it.fullHeight)
            xml << " frameX=\"" << -it.left << "\" frameY=\"" << -it.top << "\" frameWidth=\""
                << it.fullWidth << "\" frameHeight=\"" << it.fullHeight << "\"";
        xml << "/>\n";
        // Each surface is freed once it has been painted, so no item owns one after the loop.
        cairo_surface_destroy(it.surface);
    }
    xml << "</TextureAtlas>\n";
    cairo_destroy(cr);
    writePng(sheet, (dir / (name + ".png")).string());
    cairo_surface_destroy(sheet);
    std::ofstream out(dir / (name + ".xml"), std::ios::binary);
    out << xml.str();
    // The stream state is checked after the write, so a failed open or write throws.
    if (!out) throw std::runtime_error("cannot write " + name + ".xml");
}

}  // namespace assetgen
