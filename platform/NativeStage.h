#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Png.h"

struct SDL_Window;

namespace platform {
class NativeSprite;
class NativeDisplayPainter;
}  // namespace platform
union SDL_Event;

namespace platform {

// Event types of the native stage and application, as the runtime names them.
namespace NativeEventType {
inline constexpr const char* ENTER_FRAME = "enterFrame";
inline constexpr const char* RESIZE = "resize";
inline constexpr const char* MOUSE_DOWN = "mouseDown";
inline constexpr const char* MOUSE_MOVE = "mouseMove";
inline constexpr const char* MOUSE_UP = "mouseUp";
inline constexpr const char* MOUSE_LEAVE = "mouseLeave";
inline constexpr const char* KEY_DOWN = "keyDown";
inline constexpr const char* KEY_UP = "keyUp";
// Typed text (the keyboard's characters after layout and composition).
inline constexpr const char* TEXT_INPUT = "textInput";
inline constexpr const char* ACTIVATE = "activate";
inline constexpr const char* DEACTIVATE = "deactivate";
// A tilt sensor's reading: the sideways tilt (-1..1) in NativeEvent::tilt.
inline constexpr const char* TILT = "tilt";
}  // namespace NativeEventType

// The runtime's key codes for the keys a desktop delivers.
namespace Keyboard {
inline constexpr uint32_t BACKSPACE = 8, TAB = 9, ENTER = 13, SHIFT = 16, CONTROL = 17,
                          ALTERNATE = 18, ESCAPE = 27, SPACE = 32, PAGE_UP = 33, PAGE_DOWN = 34,
                          END = 35, HOME = 36, LEFT = 37, UP = 38, RIGHT = 39, DOWN = 40,
                          DELETE = 46, F1 = 112, BACK = 16777238, MENU = 16777234;
}

struct NativeEvent {
    std::string type;
    double stageX = 0.0;  // mouse events: stage coordinates (pixels)
    double stageY = 0.0;
    bool buttonDown = false;
    uint32_t keyCode = 0;  // key events: Keyboard codes
    uint32_t charCode = 0;
    bool ctrlKey = false;
    bool shiftKey = false;
    bool altKey = false;
    std::string text{};  // text input: the typed characters, UTF-8
    double tilt = 0.0;   // tilt: -1 (left) .. 1 (right)
};

struct StageOptions {
    int width = 640;
    int height = 960;
    bool headless = false;
    std::string title = "Delvaroon";
};

// The window with its OpenGL 3.3 core context, and the queue through which
// input reaches the application. Devices and tests feed the same queue.
class NativeStage {
public:
    using Listener = std::function<void(const NativeEvent&)>;

    NativeStage();
    ~NativeStage();
    NativeStage(const NativeStage&) = delete;
    NativeStage& operator=(const NativeStage&) = delete;

    // The open stage, or null.
    static NativeStage* current();

    // Opens the window and makes its GL context current; false (with a
    // trace line) when no window or no GL 3.3 core context can be had.
    bool open(const StageOptions& options);
    void close();
    bool isOpen() const { return mWindow != nullptr; }

    int stageWidth() const { return mWidth; }
    int stageHeight() const { return mHeight; }
    // Drawable pixels per stage pixel.
    double contentsScaleFactor() const;
    double frameRate() const { return mFrameRate; }
    void setFrameRate(double fps) { mFrameRate = fps > 0.0 ? fps : 60.0; }
    uint32_t color() const { return mColor; }
    void setColor(uint32_t rgb) { mColor = rgb; }
    bool quitRequested() const { return mQuitRequested; }
    // Ends the main loop after this frame; the process exits with the code.
    void requestQuit(int exitCode = 0) {
        mQuitRequested = true;
        if (exitCode != 0) mExitCode = exitCode;
    }
    int exitCode() const { return mExitCode; }

    // Listeners with higher priority hear an event first; equal priorities
    // in the order they were added. Answers a token for removal.
    int addEventListener(const std::string& type, Listener listener, int priority = 0);
    void removeEventListener(int token);

    // Input: devices and tests append to the queue; pumpEvents() reads the
    // devices, then delivers everything queued, in order.
    void post(NativeEvent event);
    void pumpEvents();
    void dispatch(const NativeEvent& event);

    // The keys held down now, as the delivered events tell: pressed
    // ("keyDown") and not yet released ("keyUp"); "deactivate" releases all
    // (the key-ups may never come). An event's own key counts while it is
    // delivered.
    const std::vector<uint32_t>& keysDown() const { return mKeysDown; }

    // Typed text arrives as "textInput" events while text input is on.
    void startTextInput();
    void stopTextInput();
    // The system clipboard's text (empty when there is none).
    static std::string clipboardText();

    // Shows the back buffer. When a capture was requested, the frame is read
    // back first.
    void present();
    bool presentedSince(uint64_t frameMark) const { return mPresentCount > frameMark; }
    uint64_t presentCount() const { return mPresentCount; }
    void requestCapture() { mCaptureRequested = true; }
    bool hasCapture() const { return !mCapture.pixels.empty(); }
    const RgbaImage& capture() const { return mCapture; }
    // While on, every present() reads the frame back and hashes its pixels
    // (replays compare runs frame by frame); off by default.
    void setFrameHashing(bool on) { mFrameHashing = on; }
    // The hash of the last frame presented while hashing was on (0: none).
    uint64_t frameHash() const { return mFrameHash; }

    // Reads the currently bound framebuffer (rows top to bottom).
    RgbaImage readPixels() const;
    // Clears the back buffer to the stage colour.
    void clearToColor() const;

    SDL_Window* window() const { return mWindow; }

    // The platform's own display list, drawn in window pixels over whatever
    // the frame holds when it is presented (the loading image and bar).
    NativeSprite& displayList();

private:
    struct Entry {
        int token;
        std::string type;
        int priority;
        Listener listener;
    };

    void translate(const SDL_Event& event);
    void hashFrame();

    SDL_Window* mWindow = nullptr;
    void* mContext = nullptr;
    int mWidth = 0;
    int mHeight = 0;
    double mFrameRate = 60.0;
    uint32_t mColor = 0x000000;
    bool mQuitRequested = false;
    int mExitCode = 0;
    bool mMouseDown = false;
    bool mCaptureRequested = false;
    uint64_t mPresentCount = 0;
    RgbaImage mCapture;
    bool mFrameHashing = false;
    uint64_t mFrameHash = 0;
    std::vector<uint8_t> mHashPixels;
    std::vector<Entry> mListeners;
    int mNextToken = 1;
    std::deque<NativeEvent> mQueue;
    std::vector<uint32_t> mKeysDown;
    std::shared_ptr<NativeSprite> mDisplayList;
    std::unique_ptr<NativeDisplayPainter> mPainter;
};

}  // namespace platform
