#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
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
// Touch points of a touch screen, sent while the multitouch input mode is
// "touchPoint" (see Multitouch).
inline constexpr const char* TOUCH_BEGIN = "touchBegin";
inline constexpr const char* TOUCH_MOVE = "touchMove";
inline constexpr const char* TOUCH_END = "touchEnd";
inline constexpr const char* KEY_DOWN = "keyDown";
inline constexpr const char* KEY_UP = "keyUp";
// Typed text (the keyboard's characters after layout and composition).
inline constexpr const char* TEXT_INPUT = "textInput";
inline constexpr const char* ACTIVATE = "activate";
inline constexpr const char* DEACTIVATE = "deactivate";
// A tilt sensor's reading: the sideways tilt (-1..1) in NativeEvent::tilt.
inline constexpr const char* TILT = "tilt";
}  // namespace NativeEventType

// The runtime's key codes for the keys a desktop delivers. Letters and
// digits are their upper-case characters ('A', '0'); the keypad's Enter is
// ENTER.
namespace Keyboard {
inline constexpr uint32_t BACKSPACE = 8, TAB = 9, ENTER = 13, COMMAND = 15, SHIFT = 16,
                          CONTROL = 17, ALTERNATE = 18, PAUSE_BREAK = 19, CAPS_LOCK = 20,
                          ESCAPE = 27, SPACE = 32, PAGE_UP = 33, PAGE_DOWN = 34, END = 35,
                          HOME = 36, LEFT = 37, UP = 38, RIGHT = 39, DOWN = 40, INSERT = 45,
                          DELETE = 46, NUMPAD_0 = 96, NUMPAD_MULTIPLY = 106, NUMPAD_ADD = 107,
                          NUMPAD_SUBTRACT = 109, NUMPAD_DECIMAL = 110, NUMPAD_DIVIDE = 111,
                          F1 = 112, F13 = 124, NUM_LOCK = 144, SCROLL_LOCK = 145, SEMICOLON = 186,
                          EQUAL = 187, COMMA = 188, MINUS = 189, PERIOD = 190, SLASH = 191,
                          BACKQUOTE = 192, LEFTBRACKET = 219, BACKSLASH = 220, RIGHTBRACKET = 221,
                          QUOTE = 222, BACK = 16777238, MENU = 16777234;
}

// Where on the keyboard a key lies, as the runtime numbers it.
namespace KeyLocation {
inline constexpr uint32_t STANDARD = 0, LEFT = 1, RIGHT = 2, NUM_PAD = 3;
}

// How the stage's content fits the window, by the runtime's names.
namespace StageScaleMode {
inline constexpr const char* NO_SCALE = "noScale";    // stage pixels are window pixels
inline constexpr const char* SHOW_ALL = "showAll";    // scaled to fit whole, bars beside
inline constexpr const char* EXACT_FIT = "exactFit";  // stretched to the window
inline constexpr const char* NO_BORDER = "noBorder";  // scaled to fill, cut at the edges
}  // namespace StageScaleMode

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
    uint32_t keyLocation = KeyLocation::STANDARD;
    std::string text{};  // text input: the typed characters, UTF-8
    double tilt = 0.0;   // tilt: -1 (left) .. 1 (right)
    // Touch events: the touch point's id (fresh for every touch, never 0,
    // which the mouse's pointer uses), whether it is the primary touch point
    // (the first finger down while no other is; it also moves the mouse), its
    // pressure (0..1) and the size of its contact area in stage pixels.
    int32_t touchPointID = 0;
    bool isPrimaryTouchPoint = false;
    double pressure = 1.0;
    double sizeX = 1.0;
    double sizeY = 1.0;
};

// Where the stage's pixels lie in the window: window point = x + stage pixel
// × scale.
struct ContentPlacement {
    double x = 0.0;
    double y = 0.0;
    double scaleX = 1.0;
    double scaleY = 1.0;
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

    // With "noScale" the window's size; in the scaling modes the size the
    // stage was opened with, which is scaled to the window.
    int stageWidth() const;
    int stageHeight() const;
    int windowWidth() const { return mWindowWidth; }
    int windowHeight() const { return mWindowHeight; }
    // Drawable pixels per window point.
    double contentsScaleFactor() const;

    // The scale mode (a StageScaleMode name; another name throws an
    // ArgumentError) and the alignment of the content in the window: "T" or
    // "B" and "L" or "R" ("TL", "BR", ...; "" centres), reported top/bottom
    // first. A new stage shows its content unscaled at the top left.
    const std::string& scaleMode() const { return mScaleMode; }
    void scaleMode(const std::string& mode);
    const std::string& align() const { return mAlign; }
    void align(const std::string& value);
    ContentPlacement contentPlacement() const;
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
    // A finger as the touch screen reports it: `finger.touchPointID` names
    // the finger while it touches, the type is a touch type, the position is
    // in stage pixels. Queued as the screen's own fingers are: with a touch
    // point id of its own, and the primary finger also as the mouse.
    void postFinger(const NativeEvent& finger);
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
    // Puts text on the system clipboard; false (with a trace line) when
    // there is no clipboard to take it (no video) or it refused.
    static bool setClipboardText(const std::string& text);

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
    void finger(const std::string& type, std::pair<int64_t, int64_t> key, double x, double y,
                double pressure);
    void hashFrame();

    SDL_Window* mWindow = nullptr;
    void* mContext = nullptr;
    int mWindowWidth = 0;
    int mWindowHeight = 0;
    int mContentWidth = 0;  // the size the stage was opened with
    int mContentHeight = 0;
    std::string mScaleMode = StageScaleMode::NO_SCALE;
    std::string mAlign = "TL";
    double mFrameRate = 60.0;
    uint32_t mColor = 0x000000;
    bool mQuitRequested = false;
    int mExitCode = 0;
    bool mMouseDown = false;
    // Fingers on the screen (by device and finger) and their touch point ids.
    std::map<std::pair<int64_t, int64_t>, int32_t> mFingers;
    std::optional<std::pair<int64_t, int64_t>> mPrimaryFinger;
    int32_t mNextTouchPointID = 1;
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
