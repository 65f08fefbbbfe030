/*
 * Implements the GPU context on the OpenGL context that is current in SDL when the object is
 * built. The caller gets ids from newResource, and each id is mapped to GL objects in the buffer,
 * texture and program maps; sampler objects are cached by their packed state word. Render state
 * goes straight to GL but is also mirrored in fields (viewport, masks, depth and stencil state),
 * so clears can override it briefly and then put it back. Depth and stencil clears wait in a
 * PendingClear for each target until doDraw flushes them just before glDrawElements. Disposal and
 * resource deletion check glUsable first, because the stage or its SDL context may be gone by
 * then.
 */
#include "platform/Gl.h"

#include "platform/gpu/GlContext3D.h"

#include <SDL.h>

#include <cmath>

#include "platform/NativeStage.h"
#include "platform/gpu/Stage3D.h"

namespace platform::gpu {

namespace {

// Maps a blend factor name to its GL enum; "oneMinusDestinationColor" and any name not listed fall
// through to GL_ONE_MINUS_DST_COLOR.
GLenum blendFactor(const std::string& name) {
    if (name == "one") return GL_ONE;
    if (name == "zero") return GL_ZERO;
    if (name == "sourceAlpha") return GL_SRC_ALPHA;
    if (name == "oneMinusSourceAlpha") return GL_ONE_MINUS_SRC_ALPHA;
    if (name == "destinationAlpha") return GL_DST_ALPHA;
    if (name == "oneMinusDestinationAlpha") return GL_ONE_MINUS_DST_ALPHA;
    if (name == "sourceColor") return GL_SRC_COLOR;
    if (name == "oneMinusSourceColor") return GL_ONE_MINUS_SRC_COLOR;
    if (name == "destinationColor") return GL_DST_COLOR;
    return GL_ONE_MINUS_DST_COLOR;
}

// "always" and any name not listed give GL_ALWAYS.
GLenum compareFunc(const std::string& name) {
    if (name == "never") return GL_NEVER;
    if (name == "equal") return GL_EQUAL;
    if (name == "notEqual") return GL_NOTEQUAL;
    if (name == "less") return GL_LESS;
    if (name == "lessEqual") return GL_LEQUAL;
    if (name == "greater") return GL_GREATER;
    if (name == "greaterEqual") return GL_GEQUAL;
    return GL_ALWAYS;
}

// "keep" and any name not listed give GL_KEEP. "set" writes the reference value, the saturate
// variants clamp at 0 and 255, and the wrap variants roll over.
GLenum stencilOp(const std::string& name) {
    if (name == "zero") return GL_ZERO;
    if (name == "set") return GL_REPLACE;
    if (name == "invert") return GL_INVERT;
    if (name == "incrementSaturate") return GL_INCR;
    if (name == "decrementSaturate") return GL_DECR;
    if (name == "incrementWrap") return GL_INCR_WRAP;
    if (name == "decrementWrap") return GL_DECR_WRAP;
    return GL_KEEP;
}

// Any name other than "front" or "back" selects both faces; doSetCulling handles "none" before it
// gets here.
GLenum face(const std::string& name) {
    if (name == "front") return GL_FRONT;
    if (name == "back") return GL_BACK;
    return GL_FRONT_AND_BACK;
}

// Compiles one shader stage. On failure it deletes the shader and throws with the driver's log and
// the full source, so a caller only ever owns a shader that compiled.
GLuint compile(GLenum type, const std::string& source) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zero-filled so the message is terminated even if the driver writes no log; a longer log
        // is cut at 2047 characters.
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw Error(std::string("Shader translation failed to compile: ") + log + "\n" + source);
    }
    return shader;
}

}  // namespace

// The constructor is private, which rules out std::make_shared, so the pointer is built from new.
std::shared_ptr<GlContext3D> GlContext3D::create(NativeStage& stage, const std::string& profile) {
    return std::shared_ptr<GlContext3D>(new GlContext3D(stage, profile));
}

// The SDL context current now is recorded as this object's own, and glUsable compares against it
// later. The GL state set below is the baseline that the mirrored fields in the header start from,
// so the two must be changed together.
GlContext3D::GlContext3D(NativeStage& stage, std::string profile)
    : Context3D(std::move(profile)), mStage(&stage), mGlContext(SDL_GL_GetCurrentContext()) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    mDriverInfo = std::string("OpenGL ") + (version ? version : "?") + " (" +
                  (renderer ? renderer : "?") + ")";
    glGenVertexArrays(1, &mVertexArray);
    glBindVertexArray(mVertexArray);
    // Depth clamping keeps fragments beyond the near and far planes instead of clipping them away.
    glEnable(GL_DEPTH_CLAMP);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Blending stays on; (ONE, ZERO) makes it the same as writing the source colour, so
    // doSetBlendFactors only has to change the factors.
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_STENCIL_TEST);  // on while a stencil action or compare is set
    glStencilFunc(GL_ALWAYS, 0, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(0xff);
    glDisable(GL_SCISSOR_TEST);
    glFrontFace(GL_CCW);
    // The viewport starts as GL reports it until bindTarget recomputes it, and the back buffer
    // starts at the stage's size.
    glGetIntegerv(GL_VIEWPORT, mViewport);
    mBackBufferWidth = stage.stageWidth();
    mBackBufferHeight = stage.stageHeight();
}

// GL objects are freed only if the context was not already disposed and its GL context is current;
// otherwise their names are left to the driver.
GlContext3D::~GlContext3D() {
    if (!isDisposed() && glUsable()) doDispose();
}

// Requires three things: this stage is the current one, it is open, and the current SDL context is
// the one captured at construction. GL calls made under any other context would act on that
// context's objects.
bool GlContext3D::glUsable() const {
    return NativeStage::current() == mStage && mStage->isOpen() &&
           SDL_GL_GetCurrentContext() == mGlContext;
}

std::string GlContext3D::driverInfo() const {
    return isDisposed() ? "Disposed" : mDriverInfo;
}

// When GL is not usable this returns before touching the maps, so the bookkeeping is left as it
// was.
void GlContext3D::doDispose() {
    if (!glUsable()) return;
    for (auto& [id, buffer] : mBuffers) glDeleteBuffers(1, &buffer.name);
    for (auto& [id, t] : mTextureStates) {
        glDeleteTextures(1, &t.texture);
        if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
        if (t.depthStencil) glDeleteRenderbuffers(1, &t.depthStencil);
    }
    for (auto& [id, p] : mPrograms)
        if (p.program) glDeleteProgram(p.program);
    for (auto& [word, sampler] : mSamplers) glDeleteSamplers(1, &sampler);
    mBuffers.clear();
    mTextureStates.clear();
    mPrograms.clear();
    mSamplers.clear();
    if (mVertexArray) glDeleteVertexArrays(1, &mVertexArray);
    mVertexArray = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
}

// Only the best-resolution flag is used here. With the back buffer as target, rebinding at once
// recomputes the viewport and scale; with a texture as target, that happens at the next bindTarget
// for the back buffer.
void GlContext3D::doConfigureBackBuffer(int, int, int, bool, bool wantsBestResolution) {
    mWantsBestResolution = wantsBestResolution;
    if (!mRenderTarget) bindTarget();
}

// Binds the current target's framebuffer and sets mViewport, the GL viewport and the winding. It
// then reapplies the scissor, because scissor coordinates depend on the target and its viewport.
void GlContext3D::bindTarget() {
    if (mRenderTarget) {
        TextureState& t = mTextureStates.at(mRenderTarget->handle());
        glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
        mViewport[0] = mViewport[1] = 0;
        mViewport[2] = mRenderTarget->width();
        mViewport[3] = mRenderTarget->height();
        glViewport(mViewport[0], mViewport[1], mViewport[2], mViewport[3]);
        glFrontFace(GL_CW);  // rows are stored top first: the winding turns over
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        const std::array<int, 4> area = backBufferArea();
        std::copy(area.begin(), area.end(), mViewport);
        glViewport(mViewport[0], mViewport[1], mViewport[2], mViewport[3]);
        glFrontFace(GL_CCW);
    }
    applyScissor();
}

std::array<int, 4> GlContext3D::backBufferArea() {
    // The surface lies at (x, y) stage pixels; the stage lies in the window
    // as its scale mode and alignment place it.
    const ContentPlacement placement = mStage->contentPlacement();
    // Screen density counts only when the best resolution is wanted. For example, a density of 2
    // doubles both the scale and the offsets.
    const double density = mWantsBestResolution ? mStage->contentsScaleFactor() : 1.0;
    mScaleX = placement.scaleX * density;
    mScaleY = placement.scaleY * density;
    int drawableW = 0, drawableH = 0;
    SDL_GL_GetDrawableSize(mStage->window(), &drawableW, &drawableH);
    // Without a Stage3D, the surface sits at the stage's origin.
    const double x = stage3D() ? stage3D()->x() : 0.0, y = stage3D() ? stage3D()->y() : 0.0;
    // Example: placement.x 10, scaleX 2, surface x 5 and density 1 give lround(10 + 5 * 2) = 20.
    const int left = static_cast<int>(std::lround((placement.x + x * placement.scaleX) * density));
    const int top = static_cast<int>(std::lround((placement.y + y * placement.scaleY) * density));
    const int w = static_cast<int>(std::lround(mBackBufferWidth * mScaleX));
    const int h = static_cast<int>(std::lround(mBackBufferHeight * mScaleY));
    // GL measures y from the bottom. A drawable 600 high with h 200 and top 50 gives y = 600 - 200
    // - 50 = 350.
    return {left, drawableH - h - top, w, h};
}

// The rectangle is in target pixels. Its edges are rounded first, and then it is scaled and
// flipped into window pixels for the back buffer only.
void GlContext3D::applyScissor() {
    if (!mScissor) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const ScissorRect& r = *mScissor;
    int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
    int x1 = static_cast<int>(std::lround(r.x + r.width)),
        y1 = static_cast<int>(std::lround(r.y + r.height));
    // A negative width or height collapses to an empty rectangle, since GL rejects negative
    // scissor sizes.
    if (x1 < x0) x1 = x0;
    if (y1 < y0) y1 = y0;
    glEnable(GL_SCISSOR_TEST);
    // A texture target uses the rounded rectangle as it is, neither scaled nor flipped.
    if (mRenderTarget) {
        glScissor(x0, y0, x1 - x0, y1 - y0);
    } else {
        const int* viewport = mViewport;
        const int sx0 = static_cast<int>(std::lround(x0 * mScaleX)),
                  sx1 = static_cast<int>(std::lround(x1 * mScaleX));
        const int sy0 = static_cast<int>(std::lround(y0 * mScaleY)),
                  sy1 = static_cast<int>(std::lround(y1 * mScaleY));
        // Example: viewport (20, 350, 200, 200), scale 2, y0 10, y1 30 give sy0 20 and sy1 60. The
        // call is then glScissor(..., 350 + 200 - 60 = 490, ..., 40), covering rows 490 to 530
        // below the viewport's top at 550.
        glScissor(viewport[0] + sx0, viewport[1] + viewport[3] - sy1, sx1 - sx0, sy1 - sy0);
    }
}

void GlContext3D::doSetDepthTest(bool depthMask, const std::string& compare) {
    glDepthMask(depthMask ? GL_TRUE : GL_FALSE);
    mDepthMask = depthMask;
    // The test stays enabled while depth is written even with "always", because GL writes no depth
    // while GL_DEPTH_TEST is off. mDepthTest also decides whether a pending depth clear may be
    // flushed.
    mDepthTest = compare != "always" || depthMask;
    if (!mDepthTest) {
        glDisable(GL_DEPTH_TEST);
    } else {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(compareFunc(compare));
    }
}

void GlContext3D::doSetCulling(const std::string& name) {
    if (name == "none") {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(face(name));
    }
}

// Depth and stencil requests are recorded in the current target's own PendingClear, and a later
// request overwrites an earlier value.
void GlContext3D::doClear(double r, double g, double b, double a, double depth, uint32_t stencil,
                          uint32_t mask) {
    // Colour is cleared now; depth and stencil when a draw first uses them.
    PendingClear& pending = targetPending();
    if (mask & Context3DClearMask::DEPTH) {
        pending.depth = true;
        pending.depthValue = depth;
    }
    if (mask & Context3DClearMask::STENCIL) {
        pending.stencil = true;
        // Only the low 8 bits are kept, matching the 8-bit stencil of the GL_DEPTH24_STENCIL8
        // attachments made here.
        pending.stencilValue = stencil & 0xff;
    }
    // Without the colour bit nothing reaches GL now; the next draw flushes what was recorded.
    if (!(mask & Context3DClearMask::COLOR)) return;
    if (!mRenderTarget) {
        // The stage may have been placed anew since the last frame; what the
        // back buffer leaves of the window shows the stage's colour.
        bindTarget();
        clearAroundBackBuffer();
    }
    glClearColor(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                 static_cast<float>(a));
    // clearWholeTarget scissors to the viewport, so only the back buffer's own area takes this
    // colour.
    clearWholeTarget(GL_COLOR_BUFFER_BIT);
}

// Fills the part of the drawable that lies outside the back buffer with the stage colour. It does
// nothing when the viewport covers the whole drawable.
void GlContext3D::clearAroundBackBuffer() {
    int drawableW = 0, drawableH = 0;
    SDL_GL_GetDrawableSize(mStage->window(), &drawableW, &drawableH);
    if (mViewport[0] <= 0 && mViewport[1] <= 0 && mViewport[0] + mViewport[2] >= drawableW &&
        mViewport[1] + mViewport[3] >= drawableH)
        return;
    const uint32_t color = mStage->color();
    // The scissor is turned off so this glClear reaches the whole drawable; applyScissor below
    // puts it back.
    glDisable(GL_SCISSOR_TEST);
    // The stage colour is read as 0xRRGGBB, and alpha is forced opaque.
    glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(color & 0xFF) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    applyScissor();
}

// Each texture has its own pending clears and the back buffer has mBackBufferPending, so switching
// targets neither loses a clear nor applies it to the wrong buffer.
GlContext3D::PendingClear& GlContext3D::targetPending() {
    return mRenderTarget ? mTextureStates.at(mRenderTarget->handle()).pending : mBackBufferPending;
}

// Issues only the clears for buffers the current state tests. A depth clear recorded while the
// depth test is off stays pending for a later draw that turns the test on, and a flag is reset
// only once its clear has been issued.
void GlContext3D::flushPendingClears() {
    PendingClear& pending = targetPending();
    GLbitfield bits = 0;
    if (pending.depth && mDepthTest) {
        glClearDepth(pending.depthValue);
        bits |= GL_DEPTH_BUFFER_BIT;
        pending.depth = false;
    }
    if (pending.stencil && mStencilTest) {
        glClearStencil(static_cast<GLint>(pending.stencilValue));
        bits |= GL_STENCIL_BUFFER_BIT;
        pending.stencil = false;
    }
    if (bits) clearWholeTarget(bits);
}

void GlContext3D::clearWholeTarget(uint32_t bits) {
    // A clear covers the whole target, whatever the scissor rectangle; the
    // back buffer's target is its viewport.
    glEnable(GL_SCISSOR_TEST);
    glScissor(mViewport[0], mViewport[1], mViewport[2], mViewport[3]);
    // Uses the mirrored masks instead of querying GL.
    const bool colorMasked = !(mColorMask[0] && mColorMask[1] && mColorMask[2] && mColorMask[3]);
    if ((bits & GL_COLOR_BUFFER_BIT) && colorMasked)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // glClear obeys the depth mask and the stencil write mask, so both are opened for the clear
    // and restored right after it.
    if ((bits & GL_DEPTH_BUFFER_BIT) && !mDepthMask) glDepthMask(GL_TRUE);
    if ((bits & GL_STENCIL_BUFFER_BIT) && mStencilWriteMask != 0xff) glStencilMask(0xff);
    glClear(bits);
    if ((bits & GL_COLOR_BUFFER_BIT) && colorMasked)
        glColorMask(mColorMask[0], mColorMask[1], mColorMask[2], mColorMask[3]);
    if ((bits & GL_DEPTH_BUFFER_BIT) && !mDepthMask) glDepthMask(GL_FALSE);
    if ((bits & GL_STENCIL_BUFFER_BIT) && mStencilWriteMask != 0xff)
        glStencilMask(mStencilWriteMask);
    // Restores the caller's scissor, which the full-viewport scissor above replaced.
    applyScissor();
}

// bindTarget runs even when presenting is skipped, so the next frame picks up any change in the
// stage's placement.
void GlContext3D::doPresent() {
    if (glUsable()) mStage->present();
    bindTarget();
}

void GlContext3D::doSetBlendFactors(const std::string& source, const std::string& destination) {
    glBlendFunc(blendFactor(source), blendFactor(destination));
}

// Mirrored so that clearWholeTarget can restore the mask after forcing every channel on.
void GlContext3D::doSetColorMask(bool r, bool g, bool b, bool a) {
    mColorMask[0] = r;
    mColorMask[1] = g;
    mColorMask[2] = b;
    mColorMask[3] = a;
    glColorMask(r, g, b, a);
}

void GlContext3D::doSetStencilActions(const std::string& faceName, const std::string& compare,
                                      const std::string& pass, const std::string& depthFail,
                                      const std::string& stencilFail) {
    // "none" changes neither the mirrored state nor GL.
    if (faceName == "none") return;
    const bool keeps = pass == "keep" && depthFail == "keep" && stencilFail == "keep";
    // Any face other than "back" updates the front slot and any face other than "front" updates
    // the back slot, so "frontAndBack" updates both. Together with the compare, these slots decide
    // in applyStencilFunc whether the stencil test is on.
    if (faceName != "back") {
        mStencilCompare[0] = compare;
        mStencilKeeps[0] = keeps;
    }
    if (faceName != "front") {
        mStencilCompare[1] = compare;
        mStencilKeeps[1] = keeps;
    }
    // GL's order is stencil-fail, depth-fail, pass, the reverse of this method's parameters.
    glStencilOpSeparate(face(faceName), stencilOp(stencilFail), stencilOp(depthFail),
                        stencilOp(pass));
    applyStencilFunc();
}

// The write mask goes to GL directly; the reference and read mask reach GL through the compare
// functions of both faces.
void GlContext3D::doSetStencilReferenceValue(uint32_t reference, uint32_t readMask,
                                             uint32_t writeMask) {
    mStencilReference = reference;
    mStencilReadMask = readMask;
    mStencilWriteMask = writeMask;
    glStencilMask(writeMask);
    applyStencilFunc();
}

void GlContext3D::applyStencilFunc() {
    // A test that always passes and keeps every value is the same as none,
    // and costs the renderer nothing per fragment when it is off.
    const bool used = !mStencilKeeps[0] || !mStencilKeeps[1] || mStencilCompare[0] != "always" ||
                      mStencilCompare[1] != "always";
    // GL_STENCIL_TEST is toggled only when its state changes. mStencilTest also decides whether a
    // pending stencil clear may be flushed.
    if (used != mStencilTest) {
        used ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST);
        mStencilTest = used;
    }
    glStencilFuncSeparate(GL_FRONT, compareFunc(mStencilCompare[0]),
                          static_cast<GLint>(mStencilReference), mStencilReadMask);
    glStencilFuncSeparate(GL_BACK, compareFunc(mStencilCompare[1]),
                          static_cast<GLint>(mStencilReference), mStencilReadMask);
}

void GlContext3D::doSetScissorRectangle(const std::optional<ScissorRect>& rectangle) {
    mScissor = rectangle;
    applyScissor();
}

// A texture's framebuffer is created on first use as a target, with mip level 0 as its colour
// attachment. A DEPTH24_STENCIL8 renderbuffer is created on the first request and then kept;
// attaching 0 detaches it when a later call asks for none.
void GlContext3D::doSetRenderToTexture(TextureBase* texture, bool depthAndStencil, int) {
    TextureState& t = mTextureStates.at(texture->handle());
    if (!t.framebuffer) {
        glGenFramebuffers(1, &t.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    if (depthAndStencil && !t.depthStencil) {
        glGenRenderbuffers(1, &t.depthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, texture->width(),
                              texture->height());
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              depthAndStencil ? t.depthStencil : 0);
    // Throws when the driver cannot render into this attachment set.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw Error("The texture cannot be rendered into");
    bindTarget();
}

void GlContext3D::doSetRenderToBackBuffer() {
    bindTarget();
}

// doDraw reads mProgram itself, so there is nothing to bind here.
void GlContext3D::doSetProgram(Program3D*) {}

// Sampler objects are cached by state word. Bits 28–31 hold the filter, 24–27 the mip mode and
// 20–23 the wrap mode. For example, filter 1, mip 2 and wrap 1 give GL_LINEAR_MIPMAP_LINEAR with
// repeat on both axes.
uint32_t GlContext3D::samplerFor(uint32_t word) {
    auto found = mSamplers.find(word);
    if (found != mSamplers.end()) return found->second;
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    const uint32_t filter = (word >> 28) & 0xf, mip = (word >> 24) & 0xf, wrap = (word >> 20) & 0xf;
    const bool linear = filter != 0;
    GLenum minFilter = linear ? GL_LINEAR : GL_NEAREST;
    if (mip == 1) minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip == 2) minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    // Wrap 1 repeats on both axes, 2 only along V, 3 only along U, and any other value clamps.
    const bool repeatU = wrap == 1 || wrap == 3, repeatV = wrap == 1 || wrap == 2;
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, repeatU ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, repeatV ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    // Filter values of 2 and up filter linearly with a maximum anisotropy of 2^(filter−1): 2 gives
    // 2, 3 gives 4 and 5 gives 16. This is applied only when the extension exists.
    if (filter >= 2 && epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            static_cast<float>(1u << (filter - 1)));
    mSamplers[word] = sampler;
    return sampler;
}

// Does nothing unless error checking is enabled; it throws on the first error flag GL reports.
void GlContext3D::checkErrors(const char* what) {
    if (!enableErrorChecking()) return;
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        char text[64];
        std::snprintf(text, sizeof text, "%s: OpenGL error 0x%04x", what, error);
        throw Error(text);
    }
}

// Binds the program and uploads its constants, sets the y flip, binds the vertex attributes and
// the sampled textures, flushes pending clears, and then draws.
void GlContext3D::doDraw(IndexBuffer3D& indexBuffer, int firstIndex, int numTriangles) {
    ProgramState& p = mPrograms.at(mProgram->handle());
    glBindVertexArray(mVertexArray);
    glUseProgram(p.program);
    // Constants are sent only when the program's recorded version differs from mConstantsVersion,
    // so a draw with an unchanged program and unchanged constants skips the upload.
    if (p.constantsVersion != mConstantsVersion) {
        glUniform4fv(p.vcLocation, p.glsl.vertexConstants, mVertexConstants.data());
        // glGetUniformLocation returns −1 when the linked fragment shader has no "fc", and then
        // the upload is skipped.
        if (p.fcLocation >= 0)
            glUniform4fv(p.fcLocation, p.glsl.fragmentConstants, mFragmentConstants.data());
        p.constantsVersion = mConstantsVersion;
    }
    // Texture targets get −1 here, together with the clockwise front face set in bindTarget.
    glUniform1f(p.yFlipLocation, mRenderTarget ? -1.0f : 1.0f);
    for (int i = 0; i < MAX_ATTRIBUTES; ++i) {
        const auto& buffer = mVertexBindings[i].buffer;
        // A slot with no buffer, or with a disposed one, is turned off so no stale pointer is
        // read.
        if (!buffer || buffer->disposed()) {
            glDisableVertexAttribArray(i);
            continue;
        }
        const std::string& format = mVertexBindings[i].format;
        glBindBuffer(GL_ARRAY_BUFFER, mBuffers.at(buffer->handle()).name);
        // Stride and offset are given in 32-bit words and converted to bytes here.
        const GLsizei stride = buffer->data32PerVertex() * 4;
        const auto* offset =
            reinterpret_cast<const void*>(static_cast<uintptr_t>(mVertexBindings[i].offset * 4));
        // "bytes4" reads four normalised unsigned bytes; any other format takes its float count
        // from its last character, so a name ending in '3' reads three floats.
        if (format == "bytes4")
            glVertexAttribPointer(i, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset);
        else
            glVertexAttribPointer(i, format.back() - '0', GL_FLOAT, GL_FALSE, stride, offset);
        glEnableVertexAttribArray(i);
    }
    for (const SamplerUse& use : p.glsl.samplers) {
        const auto& texture = mTextures[use.unit];
        if (!texture || texture->disposed())
            throw IllegalOperationError("The program samples fs" + std::to_string(use.unit) +
                                        " but no texture is set there");
        // Sampling the texture that is being drawn into is refused before GL is touched.
        if (texture == mRenderTarget)
            throw IllegalOperationError("A texture cannot be sampled while it is rendered into");
        glActiveTexture(GL_TEXTURE0 + use.unit);
        glBindTexture(GL_TEXTURE_2D, mTextureStates.at(texture->handle()).texture);
        // The texture unit and the sampler binding use the same index.
        glBindSampler(use.unit, samplerFor(use.word));
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mBuffers.at(indexBuffer.handle()).name);
    // Flushed at this point, after the draw's state is final, so the depth and stencil test flags
    // decide what gets cleared.
    flushPendingClears();
    glDrawElements(GL_TRIANGLES, numTriangles * 3, GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(firstIndex * 2)));
    checkErrors("drawTriangles");
}

// Always reads the back buffer's area of the default framebuffer; if a texture is the target, its
// framebuffer is rebound for reading afterwards.
void GlContext3D::doDrawToBitmapData(RgbaImage& destination) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    const auto [x, y, w, h] = backBufferArea();
    std::vector<uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (mRenderTarget)
        glBindFramebuffer(GL_READ_FRAMEBUFFER,
                          mTextureStates.at(mRenderTarget->handle()).framebuffer);
    // An empty destination takes the area's size; otherwise only the overlapping rows and columns
    // are copied.
    if (destination.pixels.empty()) {
        destination.width = w;
        destination.height = h;
        destination.pixels.assign(pixels.size(), 0);
    }
    const int cw = std::min(w, destination.width), ch = std::min(h, destination.height);
    for (int row = 0; row < ch; ++row) {
        // GL rows run bottom first, so destination row 0 comes from the last row read.
        const uint8_t* src = pixels.data() + static_cast<std::size_t>(h - 1 - row) * w * 4;
        uint8_t* dst =
            destination.pixels.data() + static_cast<std::size_t>(row) * destination.width * 4;
        for (int col = 0; col < cw; ++col) {
            const uint8_t* s = src + col * 4;
            uint8_t* d = dst + col * 4;
            const uint32_t a = s[3];
            for (int k = 0; k < 3; ++k)
                d[k] =
                    a == 0 ? 0
                    : a == 255
                        ? s[k]
                        : static_cast<uint8_t>(std::min<uint32_t>(255, (s[k] * 255u + a / 2) / a));
            d[3] = s[3];
        }
    }
}

// Ids start at 1 and only increase. Any kind other than the two buffers and "program" gets a
// texture name.
uint32_t GlContext3D::newResource(const char* kind) {
    const uint32_t id = mNextId++;
    const std::string k = kind;
    if (k == "vertexBuffer" || k == "indexBuffer") {
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        mBuffers[id] = BufferState{buffer, 0};
    } else if (k == "program") {
        mPrograms[id] = ProgramState{};
    } else {
        TextureState t;
        glGenTextures(1, &t.texture);
        mTextureStates[id] = t;
    }
    return id;
}

// Looks the id up in each map in turn and erases the entry even when GL is unusable; an unknown id
// does nothing.
void GlContext3D::deleteResource(Resource3D& resource) {
    const uint32_t id = resource.handle();
    const bool usable = glUsable();
    if (auto b = mBuffers.find(id); b != mBuffers.end()) {
        if (usable) glDeleteBuffers(1, &b->second.name);
        mBuffers.erase(b);
    } else if (auto t = mTextureStates.find(id); t != mTextureStates.end()) {
        if (usable) {
            glDeleteTextures(1, &t->second.texture);
            if (t->second.framebuffer) glDeleteFramebuffers(1, &t->second.framebuffer);
            if (t->second.depthStencil) glDeleteRenderbuffers(1, &t->second.depthStencil);
        }
        mTextureStates.erase(t);
    } else if (auto p = mPrograms.find(id); p != mPrograms.end()) {
        if (usable && p->second.program) glDeleteProgram(p->second.program);
        mPrograms.erase(p);
    }
}

void GlContext3D::doUploadVertices(VertexBuffer3D& buffer, std::span<const float> data,
                                   int startVertex, int) {
    BufferState& state = mBuffers.at(buffer.handle());
    glBindBuffer(GL_ARRAY_BUFFER, state.name);
    const GLsizeiptr total =
        static_cast<GLsizeiptr>(buffer.numVertices()) * buffer.data32PerVertex() * 4;
    // Storage is allocated once per size: later uploads write into it.
    if (state.size != total) {
        glBufferData(GL_ARRAY_BUFFER, total, nullptr, GL_DYNAMIC_DRAW);
        state.size = total;
    }
    glBufferSubData(GL_ARRAY_BUFFER,
                    static_cast<GLintptr>(startVertex) * buffer.data32PerVertex() * 4,
                    static_cast<GLsizeiptr>(data.size_bytes()), data.data());
}

void GlContext3D::doUploadIndices(IndexBuffer3D& buffer, std::span<const uint16_t> data,
                                  int startOffset) {
    BufferState& state = mBuffers.at(buffer.handle());
    // The element array binding belongs to the vertex array object, so the context's VAO must be
    // bound first.
    glBindVertexArray(mVertexArray);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, state.name);
    const GLsizeiptr total = static_cast<GLsizeiptr>(buffer.numIndices()) * 2;
    if (state.size != total) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, total, nullptr, GL_STATIC_DRAW);
        state.size = total;
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(startOffset) * 2,
                    static_cast<GLsizeiptr>(data.size_bytes()), data.data());
}

// Allocates level 0 with no data. Max level 0 keeps the texture complete under mip filtering until
// more levels are uploaded.
void GlContext3D::doCreateTexture(TextureBase& texture) {
    TextureState& t = mTextureStates.at(texture.handle());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

void GlContext3D::doUploadTexture(TextureBase& texture, std::span<const uint8_t> bgra,
                                  uint32_t miplevel, int width, int height) {
    TextureState& t = mTextureStates.at(texture.handle());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(miplevel), GL_RGBA8, width, height, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, bgra.data());
    markLevelUploaded(t, miplevel);
}

// Example: levels 0, 1 and 3 give bits 0b1011; the loop stops because bit 2 is clear, so the max
// level is 1 until level 2 arrives.
void GlContext3D::markLevelUploaded(TextureState& t, uint32_t miplevel) {
    // Sampling with mip maps reaches only the levels uploaded without a gap.
    t.levels |= 1u << miplevel;
    int maxLevel = 0;
    while (maxLevel < 31 && (t.levels & (1u << (maxLevel + 1)))) ++maxLevel;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, maxLevel);
}

void GlContext3D::doUploadTextureRows(TextureBase& texture, std::span<const uint8_t> bgra,
                                      uint32_t miplevel, int width, int height, int firstRow,
                                      int rows) {
    TextureState& t = mTextureStates.at(texture.handle());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Storage is made and the level marked only for the chunk that starts at row 0; later chunks
    // only write rows into it, so each level's rows must begin at row 0.
    if (firstRow == 0) {
        // Level 0 has its storage from the texture's creation.
        if (miplevel > 0)
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(miplevel), GL_RGBA8, width, height, 0,
                         GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        markLevelUploaded(t, miplevel);
    }
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(miplevel), 0, firstRow, width, rows, GL_BGRA,
                    GL_UNSIGNED_BYTE, bgra.data());
}

// Translates AGAL to GLSL, compiles both stages and links them. The old program is replaced only
// after a successful link, so a failed upload throws and leaves the previous program in use.
void GlContext3D::doUploadProgram(Program3D& program, const std::vector<uint8_t>& vertex,
                                  const std::vector<uint8_t>& fragment) {
    ProgramState& state = mPrograms.at(program.handle());
    GlslProgram glsl = translateAgal(vertex, fragment);
    GLuint vs = compile(GL_VERTEX_SHADER, glsl.vertexSource);
    GLuint fs = 0;
    try {
        fs = compile(GL_FRAGMENT_SHADER, glsl.fragmentSource);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    GLuint linked = glCreateProgram();
    glAttachShader(linked, vs);
    glAttachShader(linked, fs);
    glLinkProgram(linked);
    // The shaders can be deleted once linked, since the program keeps what it needs.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(linked, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(linked, sizeof log, nullptr, log);
        glDeleteProgram(linked);
        throw Error(std::string("Shader translation failed to link: ") + log);
    }
    if (state.program) glDeleteProgram(state.program);
    state.program = linked;
    state.vcLocation = glGetUniformLocation(linked, "vc");
    state.fcLocation = glGetUniformLocation(linked, "fc");
    state.yFlipLocation = glGetUniformLocation(linked, "yFlip");
    // Resetting the version makes the next draw send the constants to the new program whenever
    // mConstantsVersion is not 0.
    state.constantsVersion = 0;
    // Each sampler uniform "fsN" is bound to unit N once at upload; glUniform1i acts on the
    // program in use, so it is made current first.
    glUseProgram(linked);
    for (const SamplerUse& use : glsl.samplers)
        glUniform1i(glGetUniformLocation(linked, ("fs" + std::to_string(use.unit)).c_str()),
                    use.unit);
    state.glsl = std::move(glsl);
}

}  // namespace platform::gpu
