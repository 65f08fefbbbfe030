#include "platform/NativeStage.h"

#include "platform/display/NativeDisplayObject.h"

#include "platform/Gl.h"

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "platform/Capabilities.h"
#include "platform/NativeApplication.h"
#include "platform/Trace.h"

namespace platform {

namespace {

NativeStage* sCurrent = nullptr;

uint32_t toKeyCode(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>(key - SDLK_a + 'A');
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>(key);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return Keyboard::F1 + static_cast<uint32_t>(key - SDLK_F1);
    switch (key) {
        case SDLK_BACKSPACE:
            return Keyboard::BACKSPACE;
        case SDLK_TAB:
            return Keyboard::TAB;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Keyboard::ENTER;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return Keyboard::SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return Keyboard::CONTROL;
        case SDLK_LALT:
        case SDLK_RALT:
            return Keyboard::ALTERNATE;
        case SDLK_ESCAPE:
            return Keyboard::ESCAPE;
        case SDLK_SPACE:
            return Keyboard::SPACE;
        case SDLK_PAGEUP:
            return Keyboard::PAGE_UP;
        case SDLK_PAGEDOWN:
            return Keyboard::PAGE_DOWN;
        case SDLK_END:
            return Keyboard::END;
        case SDLK_HOME:
            return Keyboard::HOME;
        case SDLK_LEFT:
            return Keyboard::LEFT;
        case SDLK_UP:
            return Keyboard::UP;
        case SDLK_RIGHT:
            return Keyboard::RIGHT;
        case SDLK_DOWN:
            return Keyboard::DOWN;
        case SDLK_DELETE:
            return Keyboard::DELETE;
        case SDLK_AC_BACK:
            return Keyboard::BACK;
        case SDLK_MENU:
            return Keyboard::MENU;
        default:
            return 0;
    }
}

uint32_t toCharCode(SDL_Keycode key, bool shift) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>(shift ? key - 32 : key);
    if (key >= 32 && key < 127) return static_cast<uint32_t>(key);
    if (key == SDLK_RETURN) return 13;
    return 0;
}

}  // namespace

NativeStage::NativeStage() = default;

NativeStage::~NativeStage() {
    close();
}

NativeStage* NativeStage::current() {
    return sCurrent;
}

bool NativeStage::open(const StageOptions& options) {
    if (mWindow) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        trace("NativeStage.open(): cannot start video: " + std::string(SDL_GetError()));
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // No depth buffer: nothing draws into the window with a depth test. The
    // stencil holds the masks.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.headless) flags |= SDL_WINDOW_HIDDEN;
    mWindow = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!mWindow) {
        trace("NativeStage.open(): cannot create window: " + std::string(SDL_GetError()));
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    mContext = SDL_GL_CreateContext(mWindow);
    if (!mContext) {
        trace("NativeStage.open(): cannot create an OpenGL 3.3 core context: " +
              std::string(SDL_GetError()));
        SDL_DestroyWindow(mWindow);
        mWindow = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    SDL_GL_MakeCurrent(mWindow, mContext);
    SDL_GL_SetSwapInterval(options.headless ? 0 : 1);
    mWidth = options.width;
    mHeight = options.height;
    mQuitRequested = false;
    Capabilities::setScreenResolution(mWidth, mHeight);
    sCurrent = this;
    return true;
}

NativeSprite& NativeStage::displayList() {
    if (!mDisplayList) mDisplayList = std::make_shared<NativeSprite>();
    return *mDisplayList;
}

void NativeStage::close() {
    if (!mWindow) return;
    mPainter.reset();  // its GL objects go while the context is current
    SDL_GL_DeleteContext(mContext);
    SDL_DestroyWindow(mWindow);
    mContext = nullptr;
    mWindow = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (sCurrent == this) sCurrent = nullptr;
}

double NativeStage::contentsScaleFactor() const {
    if (!mWindow || mWidth == 0) return 1.0;
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(mWindow, &drawableWidth, &drawableHeight);
    return drawableWidth > 0 ? static_cast<double>(drawableWidth) / mWidth : 1.0;
}

int NativeStage::addEventListener(const std::string& type, Listener listener, int priority) {
    const int token = mNextToken++;
    Entry entry{token, type, priority, std::move(listener)};
    auto at = std::find_if(mListeners.begin(), mListeners.end(),
                           [priority](const Entry& e) { return e.priority < priority; });
    mListeners.insert(at, std::move(entry));
    return token;
}

void NativeStage::removeEventListener(int token) {
    std::erase_if(mListeners, [token](const Entry& e) { return e.token == token; });
}

void NativeStage::post(NativeEvent event) {
    mQueue.push_back(std::move(event));
}

void NativeStage::pumpEvents() {
    if (mWindow) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) translate(event);
    }
    while (!mQueue.empty()) {
        NativeEvent next = std::move(mQueue.front());
        mQueue.pop_front();
        dispatch(next);
    }
}

void NativeStage::dispatch(const NativeEvent& event) {
    if (event.type == NativeEventType::RESIZE && event.stageX > 0 && event.stageY > 0) {
        mWidth = static_cast<int>(event.stageX);
        mHeight = static_cast<int>(event.stageY);
    }
    const auto held = std::find(mKeysDown.begin(), mKeysDown.end(), event.keyCode);
    if (event.type == NativeEventType::KEY_DOWN && held == mKeysDown.end())
        mKeysDown.push_back(event.keyCode);
    else if (event.type == NativeEventType::KEY_UP && held != mKeysDown.end())
        mKeysDown.erase(held);
    else if (event.type == NativeEventType::DEACTIVATE)
        mKeysDown.clear();
    // A listener may add or remove listeners: deliver to a snapshot.
    std::vector<Listener> targets;
    for (const auto& entry : mListeners)
        if (entry.type == event.type) targets.push_back(entry.listener);
    for (auto& listener : targets) listener(event);
    if (event.type == NativeEventType::ACTIVATE || event.type == NativeEventType::DEACTIVATE)
        NativeApplication::nativeApplication().dispatchEvent(event.type);
}

void NativeStage::translate(const SDL_Event& event) {
    NativeEvent out;
    const SDL_Keymod mods = SDL_GetModState();
    out.ctrlKey = (mods & KMOD_CTRL) != 0;
    out.shiftKey = (mods & KMOD_SHIFT) != 0;
    out.altKey = (mods & KMOD_ALT) != 0;
    switch (event.type) {
        case SDL_QUIT:
            mQuitRequested = true;
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT) return;
            mMouseDown = event.type == SDL_MOUSEBUTTONDOWN;
            out.type = mMouseDown ? NativeEventType::MOUSE_DOWN : NativeEventType::MOUSE_UP;
            out.stageX = event.button.x;
            out.stageY = event.button.y;
            out.buttonDown = mMouseDown;
            break;
        case SDL_MOUSEMOTION:
            out.type = NativeEventType::MOUSE_MOVE;
            out.stageX = event.motion.x;
            out.stageY = event.motion.y;
            out.buttonDown = (event.motion.state & SDL_BUTTON_LMASK) != 0;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.type =
                event.type == SDL_KEYDOWN ? NativeEventType::KEY_DOWN : NativeEventType::KEY_UP;
            out.keyCode = toKeyCode(event.key.keysym.sym);
            out.charCode = toCharCode(event.key.keysym.sym, out.shiftKey);
            break;
        case SDL_TEXTINPUT:
            out.type = NativeEventType::TEXT_INPUT;
            out.text = event.text.text;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    out.type = NativeEventType::RESIZE;
                    out.stageX = event.window.data1;
                    out.stageY = event.window.data2;
                    break;
                case SDL_WINDOWEVENT_LEAVE:
                    out.type = NativeEventType::MOUSE_LEAVE;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    out.type = NativeEventType::ACTIVATE;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    out.type = NativeEventType::DEACTIVATE;
                    break;
                default:
                    return;
            }
            break;
        default:
            return;
    }
    mQueue.push_back(std::move(out));
}

void NativeStage::startTextInput() {
    if (mWindow) SDL_StartTextInput();
}

void NativeStage::stopTextInput() {
    if (mWindow) SDL_StopTextInput();
}

std::string NativeStage::clipboardText() {
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText()) return {};
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
}

void NativeStage::present() {
    if (!mWindow) return;
    if (mDisplayList && mDisplayList->numChildren() > 0) {
        if (!mPainter) mPainter = std::make_unique<NativeDisplayPainter>();
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(mWindow, &width, &height);
        mPainter->paint(*mDisplayList, width, height);
    }
    if (mCaptureRequested) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        mCapture = readPixels();
        mCaptureRequested = false;
    }
    if (mFrameHashing) hashFrame();
    SDL_GL_SwapWindow(mWindow);
    ++mPresentCount;
}

void NativeStage::hashFrame() {
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(mWindow, &width, &height);
    mHashPixels.resize(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, mHashPixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    // The standard library's byte hash (64 bits here) runs at memory speed
    // even in a debug build; the size is folded in.
    const std::string_view bytes(reinterpret_cast<const char*>(mHashPixels.data()),
                                 mHashPixels.size());
    const uint64_t hash = std::hash<std::string_view>{}(bytes) ^
                          (static_cast<uint64_t>(width) << 32 | static_cast<uint32_t>(height));
    mFrameHash = hash;
}

RgbaImage NativeStage::readPixels() const {
    RgbaImage image;
    if (!mWindow) return image;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(mWindow, &drawableWidth, &drawableHeight);
    image.width = drawableWidth;
    image.height = drawableHeight;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    // GL rows run bottom to top.
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    std::vector<uint8_t> line(row);
    for (int y = 0; y < image.height / 2; ++y) {
        uint8_t* top = &image.pixels[y * row];
        uint8_t* bottom = &image.pixels[(image.height - 1 - y) * row];
        std::copy(top, top + row, line.begin());
        std::copy(bottom, bottom + row, top);
        std::copy(line.begin(), line.end(), bottom);
    }
    return image;
}

void NativeStage::clearToColor() const {
    if (!mWindow) return;
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(mWindow, &drawableWidth, &drawableHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, drawableWidth, drawableHeight);
    glClearColor(((mColor >> 16) & 0xFF) / 255.0f, ((mColor >> 8) & 0xFF) / 255.0f,
                 (mColor & 0xFF) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

}  // namespace platform
