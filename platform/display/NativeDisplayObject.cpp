/*
 * Draws a small tree of sprites, shapes and bitmaps over the default framebuffer with OpenGL.
 * paint saves the GL state it changes, then sets its own program, blending and viewport and calls
 * draw on the root. Each draw folds its parent's offset, scale and alpha into its own values and
 * ends in fillRect or drawBitmap, which emit one quad through drawQuad. Textures are cached per
 * BitmapData across paints and freed once a paint no longer draws them. Sprites own their children
 * through shared pointers and give each child a raw back pointer to its parent.
 */
#include "platform/display/NativeDisplayObject.h"

#include <algorithm>

#include "platform/Gl.h"
#include "platform/display/BitmapData.h"

namespace platform {

// --- NativeSprite ---

NativeSprite::~NativeSprite() {
    // Children may outlive the sprite through other shared pointers, so their back pointers are
    // cleared rather than left dangling.
    for (auto& child : mChildren) child->mParent = nullptr;
}

void NativeSprite::addChild(std::shared_ptr<NativeDisplayObject> child) {
    if (!child) return;
    // A child has one parent, so it is taken off its old parent first. Re-adding a child to the
    // same sprite therefore moves it to the end of the list, where it is drawn on top.
    if (child->mParent) child->mParent->removeChild(child.get());
    child->mParent = this;
    mChildren.push_back(std::move(child));
}

void NativeSprite::removeChild(const NativeDisplayObject* child) {
    const auto it = std::find_if(mChildren.begin(), mChildren.end(),
                                 [child](const auto& c) { return c.get() == child; });
    if (it == mChildren.end()) return;
    (*it)->mParent = nullptr;
    mChildren.erase(it);
}

bool NativeSprite::contains(const NativeDisplayObject* child) const {
    return std::any_of(mChildren.begin(), mChildren.end(),
                       [child](const auto& c) { return c.get() == child; });
}

void NativeSprite::draw(NativeDisplayPainter& painter, double offsetX, double offsetY,
                        double parentScaleX, double parentScaleY, double parentAlpha) {
    if (!visible) return;
    // The sprite's position is scaled only by what its parents accumulated. Its own scale and
    // alpha then multiply into what its children receive, so a child at x = 10 under a sprite at
    // scale 2 sits 20 pixels from the sprite's corner.
    const double ox = offsetX + x * parentScaleX;
    const double oy = offsetY + y * parentScaleY;
    // Children may be removed while drawing is under way: walk a copy.
    const auto children = mChildren;
    for (const auto& child : children)
        child->draw(painter, ox, oy, parentScaleX * scaleX, parentScaleY * scaleY,
                    parentAlpha * alpha);
}

// --- NativeShape ---

void NativeShape::fillRect(double rx, double ry, double width, double height, uint32_t color,
                           double rectAlpha) {
    mRects.push_back({rx, ry, width, height, color, rectAlpha});
}

void NativeShape::draw(NativeDisplayPainter& painter, double offsetX, double offsetY,
                       double parentScaleX, double parentScaleY, double parentAlpha) {
    if (!visible) return;
    // Rectangles use the full scale, the shape's own times the inherited one, while the shape's
    // position uses only the inherited scale, as sprites do.
    const double sx = parentScaleX * scaleX;
    const double sy = parentScaleY * scaleY;
    const double ox = offsetX + x * parentScaleX;
    const double oy = offsetY + y * parentScaleY;
    // Alpha multiplies down the tree: a rectangle at 0.5 in a shape at 0.5 under a parent at 1 is
    // drawn at 0.25.
    for (const auto& r : mRects)
        painter.fillRect(ox + r.x * sx, oy + r.y * sy, r.width * sx, r.height * sy, r.color,
                         r.alpha * alpha * parentAlpha);
}

// --- NativeBitmap ---

void NativeBitmap::dispose() {
    // Disposes the shared BitmapData itself, so every other holder also sees a 0 × 0 bitmap, and
    // then drops this reference.
    if (mBitmapData) mBitmapData->dispose();
    mBitmapData.reset();
}

double NativeBitmap::width() const {
    // The size uses the bitmap's own scale only, without the parents' scale, and is 0 without
    // data.
    return mBitmapData ? mBitmapData->width() * scaleX : 0.0;
}
double NativeBitmap::height() const {
    return mBitmapData ? mBitmapData->height() * scaleY : 0.0;
}

void NativeBitmap::draw(NativeDisplayPainter& painter, double offsetX, double offsetY,
                        double parentScaleX, double parentScaleY, double parentAlpha) {
    if (!visible || !mBitmapData || mBitmapData->width() == 0) return;
    const double sx = parentScaleX * scaleX;
    const double sy = parentScaleY * scaleY;
    painter.drawBitmap(*mBitmapData, offsetX + x * parentScaleX, offsetY + y * parentScaleY,
                       mBitmapData->width() * sx, mBitmapData->height() * sy, alpha * parentAlpha,
                       smoothing);
}

// --- NativeDisplayPainter ---

namespace {

// Maps pixel positions, with the origin at the top left, to clip space: x = 0 goes to -1, x =
// uTarget.x goes to 1, and y is flipped so that y = 0 is the top.
const char* VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aTexCoord;
uniform vec2 uTarget;
out vec2 vTexCoord;
void main() {
    vTexCoord = aTexCoord;
    gl_Position = vec4(aPosition.x / uTarget.x * 2.0 - 1.0, 1.0 - aPosition.y / uTarget.y * 2.0,
                       0.0, 1.0);
}
)";

// Tints the sampled texel by uColor, or uses uColor alone for plain rectangles.
const char* FRAGMENT_SHADER = R"(#version 330 core
in vec2 vTexCoord;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform bool uTextured;
out vec4 fragColor;
void main() {
    vec4 c = uTextured ? texture(uTexture, vTexCoord) * uColor : uColor;
    fragColor = c;
}
)";

GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The GL state the painter touches, restored after painting.
struct SavedState {
    GLint program, vao, arrayBuffer, texture, activeTexture, framebuffer, viewport[4];
    GLint blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha;
    GLboolean blend, scissor, depth, stencil, cull;
    GLint sampler;

    // The 2D texture and sampler bindings are read after switching to unit 0, the unit the painter
    // uses. The destructor rebinds that texture before restoring the active unit for the same
    // reason.
    SavedState() {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
        blend = glIsEnabled(GL_BLEND);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        depth = glIsEnabled(GL_DEPTH_TEST);
        stencil = glIsEnabled(GL_STENCIL_TEST);
        cull = glIsEnabled(GL_CULL_FACE);
    }
    // Runs when paint returns, including when drawing throws, so the caller's GL state comes back
    // either way.
    ~SavedState() {
        const auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
        set(GL_BLEND, blend);
        set(GL_SCISSOR_TEST, scissor);
        set(GL_DEPTH_TEST, depth);
        set(GL_STENCIL_TEST, stencil);
        set(GL_CULL_FACE, cull);
        glBlendFuncSeparate(blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        glBindSampler(0, sampler);
        glBindTexture(GL_TEXTURE_2D, texture);
        glActiveTexture(activeTexture);
        glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer);
        glBindVertexArray(vao);
        glUseProgram(program);
    }
};

}  // namespace

NativeDisplayPainter::NativeDisplayPainter() = default;

NativeDisplayPainter::~NativeDisplayPainter() {
    // The stage deletes the painter while its context is still current.
    for (const auto& cached : mTextures) glDeleteTextures(1, &cached.texture);
    if (mVbo) glDeleteBuffers(1, &mVbo);
    if (mVao) glDeleteVertexArrays(1, &mVao);
    if (mProgram) glDeleteProgram(mProgram);
}

// Builds the program and the quad buffers once, on the first paint, while a context is current.
// The shaders can be deleted right after linking because GL keeps them until the program is
// deleted.
void NativeDisplayPainter::ensureProgram() {
    if (mProgram) return;
    const GLuint vs = compile(GL_VERTEX_SHADER, VERTEX_SHADER);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER);
    mProgram = glCreateProgram();
    glAttachShader(mProgram, vs);
    glAttachShader(mProgram, fs);
    glLinkProgram(mProgram);
    glDeleteShader(vs);
    glDeleteShader(fs);
    glGenVertexArrays(1, &mVao);
    glGenBuffers(1, &mVbo);
    glBindVertexArray(mVao);
    glBindBuffer(GL_ARRAY_BUFFER, mVbo);
    // Holds four vertices of four floats each (x, y, u, v), which drawQuad refills for every quad.
    glBufferData(GL_ARRAY_BUFFER, sizeof(float) * 16, nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    // Attribute 0 is the position at offset 0 and attribute 1 the texture coordinate two floats
    // in, both with a 16-byte stride; the vertex array records this layout.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(float) * 4, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(float) * 4,
                          reinterpret_cast<const void*>(sizeof(float) * 2));
}

void NativeDisplayPainter::paint(NativeDisplayObject& root, int width, int height, double x,
                                 double y, double scaleX, double scaleY) {
    // An empty target returns before any GL state is saved or changed.
    if (width <= 0 || height <= 0) return;
    SavedState saved;
    ensureProgram();
    mWidth = width;
    mHeight = height;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Colour uses straight-alpha over blending. Alpha accumulates as source alpha plus the
    // destination alpha times one minus the source alpha.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(mProgram);
    glUniform2f(glGetUniformLocation(mProgram, "uTarget"), static_cast<float>(width),
                static_cast<float>(height));
    glUniform1i(glGetUniformLocation(mProgram, "uTexture"), 0);
    glBindVertexArray(mVao);
    glBindBuffer(GL_ARRAY_BUFFER, mVbo);
    // Unbinding any sampler object on unit 0 lets the filter parameters that drawBitmap sets on
    // each texture take effect.
    glBindSampler(0, 0);

    // This is a mark and sweep: draws mark the textures they use, and any entry still unmarked
    // after the walk is deleted, with erase returning the next entry to continue from.
    for (auto& cached : mTextures) cached.used = false;
    root.draw(*this, x, y, scaleX, scaleY, 1.0);
    for (auto it = mTextures.begin(); it != mTextures.end();) {
        if (it->used) {
            ++it;
        } else {
            glDeleteTextures(1, &it->texture);
            it = mTextures.erase(it);
        }
    }
}

void NativeDisplayPainter::drawQuad(double x, double y, double width, double height,
                                    const float color[4], unsigned texture) {
    const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
    const float x1 = static_cast<float>(x + width), y1 = static_cast<float>(y + height);
    // Four interleaved vertices in strip order: top left, top right, bottom left, bottom right.
    // Texture coordinates run from 0 to 1, so row 0 of the pixels lands at the top.
    const float vertices[16] = {x0, y0, 0, 0, x1, y0, 1, 0, x0, y1, 0, 1, x1, y1, 1, 1};
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(vertices), vertices);
    glUniform4fv(glGetUniformLocation(mProgram, "uColor"), 1, color);
    glUniform1i(glGetUniformLocation(mProgram, "uTextured"), texture ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void NativeDisplayPainter::fillRect(double x, double y, double width, double height, uint32_t color,
                                    double alpha) {
    const float rgba[4] = {static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                           static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                           static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>(alpha)};
    drawQuad(x, y, width, height, rgba, 0);
}

void NativeDisplayPainter::drawBitmap(const BitmapData& bitmap, double x, double y, double width,
                                      double height, double alpha, bool smoothing) {
    auto it = std::find_if(mTextures.begin(), mTextures.end(), [&](const Cached& c) {
        // The cache key is the bitmap's address plus its size. A resized bitmap therefore gets a
        // new texture, and its old entry, left unmarked, is swept at the end of the paint.
        return c.bitmap == &bitmap && c.width == bitmap.width() && c.height == bitmap.height();
    });
    if (it == mTextures.end()) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, bitmap.width(), bitmap.height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, bitmap.image().pixels.data());
        // Clamping keeps edge texels from blending with the opposite edge under linear filtering.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        mTextures.push_back({&bitmap, bitmap.width(), bitmap.height(), texture, false});
        it = std::prev(mTextures.end());
    }
    it->used = true;
    glBindTexture(GL_TEXTURE_2D, it->texture);
    // Filters are set on every draw because the same cached texture may be drawn with and without
    // smoothing. Without mipmaps, the minifying filter must be a non-mipmap one for the texture to
    // sample at all.
    const GLint filter = smoothing ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // White times the texel leaves the colour unchanged, while alpha fades the whole bitmap.
    const float rgba[4] = {1.0f, 1.0f, 1.0f, static_cast<float>(alpha)};
    drawQuad(x, y, width, height, rgba, it->texture);
}

}  // namespace platform
