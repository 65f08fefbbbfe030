/*
 * Runs one SDL window with an OpenGL 3.3 core context and turns its input into NativeEvents for
 * the runtime's listeners. translate converts each SDL event, mapping window coordinates to stage
 * coordinates through contentPlacement and keys to runtime key codes, and pushes the result onto
 * mQueue; post and postFinger push events from other code into the same queue. pumpEvents moves
 * SDL's events into the queue and then dispatches the whole queue, where dispatch updates window
 * size and held keys before calling listeners and forwards focus changes to NativeApplication.
 * present paints the platform's own display list, serves a capture or frame hash, and swaps; the
 * GL work needs the context that open makes current.
 */
#include "platform/NativeStage.h"

#include "platform/display/NativeDisplayObject.h"

#include "platform/Gl.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <limits>
#include <string_view>

#include "platform/Capabilities.h"
#include "platform/Errors.h"
#include "platform/Multitouch.h"
#include "platform/NativeApplication.h"
#include "platform/Trace.h"

namespace platform {

namespace {

// The stage most recently opened; close clears it only while it still points at the closing stage.
NativeStage* sCurrent = nullptr;

// The punctuation keys the runtime names: by what the key means in the
// layout, and by its place (as on a US layout).
struct Punctuation {
    SDL_Keycode key;
    SDL_Scancode place;
    uint32_t code;
};
// Each row is found two ways: toKeyCode matches the keycode, toKeyCodeByPlace the scancode. The
// ISO row has SDLK_UNKNOWN, so only its place finds it.
constexpr Punctuation kPunctuation[] = {
    {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, Keyboard::SEMICOLON},
    {SDLK_EQUALS, SDL_SCANCODE_EQUALS, Keyboard::EQUAL},
    {SDLK_COMMA, SDL_SCANCODE_COMMA, Keyboard::COMMA},
    {SDLK_MINUS, SDL_SCANCODE_MINUS, Keyboard::MINUS},
    {SDLK_PERIOD, SDL_SCANCODE_PERIOD, Keyboard::PERIOD},
    {SDLK_SLASH, SDL_SCANCODE_SLASH, Keyboard::SLASH},
    {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, Keyboard::BACKQUOTE},
    {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, Keyboard::LEFTBRACKET},
    {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, Keyboard::BACKSLASH},
    // The ISO keyboard's key in the backslash's place.
    {SDLK_UNKNOWN, SDL_SCANCODE_NONUSHASH, Keyboard::BACKSLASH},
    {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, Keyboard::RIGHTBRACKET},
    {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, Keyboard::QUOTE},
};

// The runtime's code of the key in a place of the keyboard (as on a US
// layout), for keys whose character it has no code for.
uint32_t toKeyCodeByPlace(SDL_Scancode code) {
    // SDL numbers the letter scancodes A to Z in a row, so SDL_SCANCODE_C gives 'C'. The digit row
    // runs 1 to 9 and then 0, which is why 0 is checked on its own.
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return static_cast<uint32_t>(code - SDL_SCANCODE_A + 'A');
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return static_cast<uint32_t>(code - SDL_SCANCODE_1 + '1');
    if (code == SDL_SCANCODE_0) return '0';
    for (const Punctuation& key : kPunctuation)
        if (key.place == code) return key.code;
    return 0;
}

// By what the key means in the keyboard's layout (an AZERTY keyboard's A is
// 'A'); a character the runtime has no code for (a German ö, a Russian
// letter) takes the code of its key's place. Keys the runtime does not name
// are 0.
uint32_t toKeyCode(SDL_Keycode key, SDL_Scancode code) {
    // SDL's letter keycodes are the lower-case characters, so the offset from SDLK_a gives the
    // upper-case letter; digit keycodes are already the digit characters.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>(key - SDLK_a + 'A');
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>(key);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return Keyboard::F1 + static_cast<uint32_t>(key - SDLK_F1);
    // F13 to F15 do not follow F12 in SDL's keycodes, so each range counts from its own start:
    // SDLK_F14 gives Keyboard::F13 + 1.
    if (key >= SDLK_F13 && key <= SDLK_F15)  // the runtime's keys end at F15
        return Keyboard::F13 + static_cast<uint32_t>(key - SDLK_F13);
    // Keypad 1 to 9 count up from NUMPAD_0, so SDLK_KP_5 gives NUMPAD_0 + 5; keypad 0 lies outside
    // this SDL range and has its own case below.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return Keyboard::NUMPAD_0 + 1 + static_cast<uint32_t>(key - SDLK_KP_1);
    switch (key) {
        case SDLK_BACKSPACE:
            return Keyboard::BACKSPACE;
        case SDLK_TAB:
            return Keyboard::TAB;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Keyboard::ENTER;
        case SDLK_LGUI:
        case SDLK_RGUI:
            return Keyboard::COMMAND;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return Keyboard::SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return Keyboard::CONTROL;
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_MODE:  // AltGr, where the layout makes it a shift of its own
            return Keyboard::ALTERNATE;
        case SDLK_PAUSE:
            return Keyboard::PAUSE_BREAK;
        case SDLK_CAPSLOCK:
            return Keyboard::CAPS_LOCK;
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
        case SDLK_INSERT:
            return Keyboard::INSERT;
        case SDLK_DELETE:
            return Keyboard::DELETE;
        case SDLK_KP_0:
            return Keyboard::NUMPAD_0;
        case SDLK_KP_MULTIPLY:
            return Keyboard::NUMPAD_MULTIPLY;
        case SDLK_KP_PLUS:
            return Keyboard::NUMPAD_ADD;
        case SDLK_KP_MINUS:
            return Keyboard::NUMPAD_SUBTRACT;
        case SDLK_KP_PERIOD:
        case SDLK_KP_DECIMAL:
            return Keyboard::NUMPAD_DECIMAL;
        case SDLK_KP_DIVIDE:
            return Keyboard::NUMPAD_DIVIDE;
        case SDLK_NUMLOCKCLEAR:
            return Keyboard::NUM_LOCK;
        case SDLK_SCROLLLOCK:
            return Keyboard::SCROLL_LOCK;
        case SDLK_AC_BACK:
            return Keyboard::BACK;
        case SDLK_MENU:
            return Keyboard::MENU;
        default:
            break;
    }
    // Rows with SDLK_UNKNOWN are skipped, so an unknown keycode cannot match the ISO row here.
    for (const Punctuation& named : kPunctuation)
        if (named.key != SDLK_UNKNOWN && named.key == key) return named.code;
    // Keys without a character (SDL marks them) stay 0 when unnamed.
    const bool character = (key & SDLK_SCANCODE_MASK) == 0 && key > SDLK_SPACE;
    // On a German layout the key right of L sends the character ö as its keycode, which is above
    // space and unmasked, so it takes its place's code and reads as Keyboard::SEMICOLON.
    return character ? toKeyCodeByPlace(code) : 0;
}

// From the physical key: the keypad's keys are on the keypad whatever
// Num Lock makes of them.
uint32_t toKeyLocation(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_LGUI:
            return KeyLocation::LEFT;
        case SDL_SCANCODE_RSHIFT:
        case SDL_SCANCODE_RCTRL:
        case SDL_SCANCODE_RALT:
        case SDL_SCANCODE_RGUI:
            return KeyLocation::RIGHT;
        case SDL_SCANCODE_KP_EQUALS:
        case SDL_SCANCODE_KP_COMMA:
        case SDL_SCANCODE_KP_EQUALSAS400:
            return KeyLocation::NUM_PAD;
        default:
            break;
    }
    // Both keypad ranges are contiguous in SDL's scancodes; the keypad keys outside them are named
    // in the switch above.
    if ((code >= SDL_SCANCODE_KP_DIVIDE && code <= SDL_SCANCODE_KP_PERIOD) ||
        (code >= SDL_SCANCODE_KP_00 && code <= SDL_SCANCODE_KP_HEXADECIMAL))
        return KeyLocation::NUM_PAD;
    return KeyLocation::STANDARD;
}

// Where the content starts along one side: at the near edge, the far edge,
// or centred.
double alignedOffset(double room, bool nearEdge, bool farEdge) {
    // With 200 to spare: near edge 0, far edge 200, neither 100. room is negative when the scaled
    // content is larger than the window, and centring then gives a negative offset. nearEdge is
    // tested first, so it wins if both are set.
    if (nearEdge) return 0.0;
    return farEdge ? room : room / 2.0;
}

uint32_t toCharCode(SDL_Keycode key, bool shift) {
    // Shift turns a letter upper-case (SDLK_a minus 32 is 'A'); other keycodes from 32 to 126 are
    // returned as they are, Return gives 13, and every other key 0.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>(shift ? key - 32 : key);
    if (key >= 32 && key < 127) return static_cast<uint32_t>(key);
    if (key == SDLK_RETURN) return 13;
    return 0;
}

}  // namespace

NativeStage::NativeStage() = default;

// Closing here ends the context and the window together with the stage.
NativeStage::~NativeStage() {
    close();
}

NativeStage* NativeStage::current() {
    return sCurrent;
}

bool NativeStage::open(const StageOptions& options) {
    // A second call on an open stage returns true and ignores the new options. Each failure below
    // undoes what it started, so a failed open leaves the stage closed and ready to try again.
    if (mWindow) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        trace("NativeStage.open(): cannot start video: " + std::string(SDL_GetError()));
        return false;
    }
    // SDL applies these attributes to contexts and windows made afterwards, so they come before
    // SDL_CreateWindow and SDL_GL_CreateContext.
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
    // Headless swaps do not wait for vertical sync; a visible window's do.
    SDL_GL_SetSwapInterval(options.headless ? 0 : 1);
    // The content size starts as the window's: it is the size the content was made for, and later
    // resizes leave it alone.
    mWindowWidth = mContentWidth = options.width;
    mWindowHeight = mContentHeight = options.height;
    mFingers.clear();
    mPrimaryFinger.reset();
    mQuitRequested = false;
    Capabilities::setScreenResolution(mWindowWidth, mWindowHeight);
    sCurrent = this;
    return true;
}

NativeSprite& NativeStage::displayList() {
    // Made on first use; while it has no children present paints nothing of the platform's own.
    if (!mDisplayList) mDisplayList = std::make_shared<NativeSprite>();
    return *mDisplayList;
}

void NativeStage::close() {
    // Does nothing when closed, so it may run both from code and from the destructor.
    if (!mWindow) return;
    mPainter.reset();  // its GL objects go while the context is current
    SDL_GL_DeleteContext(mContext);
    SDL_DestroyWindow(mWindow);
    mContext = nullptr;
    mWindow = nullptr;
    // Balances the SDL_InitSubSystem of open.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (sCurrent == this) sCurrent = nullptr;
}

double NativeStage::contentsScaleFactor() const {
    if (!mWindow || mWindowWidth == 0) return 1.0;
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(mWindow, &drawableWidth, &drawableHeight);
    // Drawable pixels per window unit: a 1600-pixel drawable for an 800-wide window gives 2.0. It
    // is 1.0 when closed, when the width is 0, or when SDL reports no drawable.
    return drawableWidth > 0 ? static_cast<double>(drawableWidth) / mWindowWidth : 1.0;
}

int NativeStage::stageWidth() const {
    // In NO_SCALE the stage is the window's size; in the scaled modes it keeps the content's size
    // and only the picture stretches.
    return mScaleMode == StageScaleMode::NO_SCALE ? mWindowWidth : mContentWidth;
}

int NativeStage::stageHeight() const {
    return mScaleMode == StageScaleMode::NO_SCALE ? mWindowHeight : mContentHeight;
}

void NativeStage::scaleMode(const std::string& mode) {
    // An unknown mode throws before anything changes, so the previous mode stays.
    if (mode != StageScaleMode::NO_SCALE && mode != StageScaleMode::SHOW_ALL &&
        mode != StageScaleMode::EXACT_FIT && mode != StageScaleMode::NO_BORDER)
        throw ArgumentError("Parameter scaleMode must be one of the accepted values.");
    mScaleMode = mode;
}

void NativeStage::align(const std::string& value) {
    bool top = false, bottom = false, left = false, right = false;
    // Letters count in any case and other characters are ignored; the result holds at most one
    // vertical letter followed by one horizontal, so "lt" becomes "TL", "TBL" becomes "L", and
    // "TB" becomes empty, centring both ways.
    for (char c : value) {
        switch (std::toupper(static_cast<unsigned char>(c))) {
            case 'T':
                top = true;
                break;
            case 'B':
                bottom = true;
                break;
            case 'L':
                left = true;
                break;
            case 'R':
                right = true;
                break;
            default:
                break;
        }
    }
    // Both edges of a side cancel out to the middle.
    mAlign.clear();
    if (top != bottom) mAlign += top ? 'T' : 'B';
    if (left != right) mAlign += left ? 'L' : 'R';
}

ContentPlacement NativeStage::contentPlacement() const {
    ContentPlacement placement;
    // The placement maps stage units to window units as window = stage × scale + offset; without a
    // positive content size it is the default placement.
    if (mContentWidth <= 0 || mContentHeight <= 0) return placement;
    // With a 1000×600 window and 800×600 content, fitX is 1.25 and fitY 1. EXACT_FIT stretches
    // 1.25 by 1 with no offset; SHOW_ALL takes 1 and, unaligned, x = (1000 − 800) / 2 = 100;
    // NO_BORDER takes 1.25, fills the width, and y = (600 − 750) / 2 = −75.
    const double fitX = static_cast<double>(mWindowWidth) / mContentWidth;
    const double fitY = static_cast<double>(mWindowHeight) / mContentHeight;
    if (mScaleMode == StageScaleMode::EXACT_FIT) {
        placement.scaleX = fitX;
        placement.scaleY = fitY;
        return placement;
    }
    // NO_SCALE keeps the scales ContentPlacement starts with.
    if (mScaleMode == StageScaleMode::SHOW_ALL)
        placement.scaleX = placement.scaleY = std::min(fitX, fitY);
    else if (mScaleMode == StageScaleMode::NO_BORDER)
        placement.scaleX = placement.scaleY = std::max(fitX, fitY);
    // Unscaled, the window's size is the stage's, and the place the content
    // was made for is aligned in it.
    const bool top = mAlign.find('T') != std::string::npos;
    const bool bottom = mAlign.find('B') != std::string::npos;
    const bool left = mAlign.find('L') != std::string::npos;
    const bool right = mAlign.find('R') != std::string::npos;
    placement.x = alignedOffset(mWindowWidth - mContentWidth * placement.scaleX, left, right);
    placement.y = alignedOffset(mWindowHeight - mContentHeight * placement.scaleY, top, bottom);
    return placement;
}

int NativeStage::addEventListener(const std::string& type, Listener listener, int priority) {
    // Tokens come from a counter, so every added listener can be removed on its own, even the same
    // callable added twice. Inserting before the first lower priority keeps priorities descending,
    // with equal ones in the order added.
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
    // Only queued; listeners get it at the next pumpEvents.
    mQueue.push_back(std::move(event));
}

// Events posted before the call are already queued and go out ahead of this pump's window input.
// Events that listeners post during dispatch join the queue's end and go out in the same pump.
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

void NativeStage::postFinger(const NativeEvent& event) {
    // Script fingers are keyed with -1 as their device and their script number as the finger, so
    // they go through the same bookkeeping as real fingers and receive the stage's touch point
    // IDs.
    finger(event.type, {-1, event.touchPointID}, event.stageX, event.stageY, event.pressure);
}

// mFingers ties each (device, finger) key to the ID given at its begin. If finger A lands first it
// is primary and B, joining, is not; after A lifts, a finger C landing while B is still down is
// not primary either, so no mouse events come until every finger has lifted.
void NativeStage::finger(const std::string& type, std::pair<int64_t, int64_t> key, double x,
                         double y, double pressure) {
    NativeEvent touch;
    touch.type = type;
    touch.stageX = x;
    touch.stageY = y;
    touch.pressure = pressure;
    auto known = mFingers.find(key);
    if (type == NativeEventType::TOUCH_BEGIN) {
        if (known != mFingers.end()) return;  // already down
        // The first finger of a touch is the primary one until it lifts;
        // fingers that join it never are.
        if (mFingers.empty()) mPrimaryFinger = key;
        touch.touchPointID = mNextTouchPointID;
        // IDs count up and wrap from the int32 maximum back to 1.
        mNextTouchPointID =
            mNextTouchPointID == std::numeric_limits<int32_t>::max() ? 1 : mNextTouchPointID + 1;
        mFingers.emplace(key, touch.touchPointID);
    } else {
        if (known == mFingers.end()) return;  // went down before the window saw it
        touch.touchPointID = known->second;
    }
    // Worked out before the end is handled, so a lifting primary finger still reports itself
    // primary and sends its mouse up.
    touch.isPrimaryTouchPoint = mPrimaryFinger == key;
    if (type == NativeEventType::TOUCH_END) {
        mFingers.erase(key);
        if (touch.isPrimaryTouchPoint) mPrimaryFinger.reset();
    }
    // Touch events are queued only in "touchPoint" mode; the primary finger's mouse events below
    // are queued in either mode.
    if (Multitouch::inputMode() == "touchPoint") mQueue.push_back(touch);
    if (touch.isPrimaryTouchPoint) {
        NativeEvent mouse;
        // mMouseDown is shared with the real mouse, so both track one button state.
        mMouseDown = type != NativeEventType::TOUCH_END;
        mouse.type = type == NativeEventType::TOUCH_BEGIN ? NativeEventType::MOUSE_DOWN
                     : type == NativeEventType::TOUCH_END ? NativeEventType::MOUSE_UP
                                                          : NativeEventType::MOUSE_MOVE;
        mouse.stageX = x;
        mouse.stageY = y;
        mouse.buttonDown = mMouseDown;
        mQueue.push_back(std::move(mouse));
    }
}

void NativeStage::dispatch(const NativeEvent& event) {
    // A resize with a non-positive width or height changes no size and goes on to listeners; a
    // valid one in a scaled mode stops at the return below, so listeners never see it.
    if (event.type == NativeEventType::RESIZE && event.stageX > 0 && event.stageY > 0) {
        mWindowWidth = static_cast<int>(event.stageX);
        mWindowHeight = static_cast<int>(event.stageY);
        // A stage with no content size adopts the first real window size as its content.
        if (mContentWidth <= 0 || mContentHeight <= 0) {
            mContentWidth = mWindowWidth;
            mContentHeight = mWindowHeight;
        }
        // Scaled, the stage keeps its size: only the picture follows.
        if (mScaleMode != StageScaleMode::NO_SCALE) return;
    }
    // mKeysDown holds each held code once: a repeated down is not added again, an up without a
    // down is ignored, and losing focus forgets every key, so one released while unfocused does
    // not stay held.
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
    // Stage listeners hear focus changes before NativeApplication's listeners do.
    if (event.type == NativeEventType::ACTIVATE || event.type == NativeEventType::DEACTIVATE)
        NativeApplication::nativeApplication().dispatchEvent(event.type);
}

void NativeStage::translate(const SDL_Event& event) {
    // Window to stage is the inverse of the placement: with the SHOW_ALL example (x 100, scale 1),
    // a click at window x 500 lands at stage x 400.
    const ContentPlacement placement = contentPlacement();
    const auto toStageX = [&](double windowX) {
        return (windowX - placement.x) / placement.scaleX;
    };
    const auto toStageY = [&](double windowY) {
        return (windowY - placement.y) / placement.scaleY;
    };
    NativeEvent out;
    // The modifiers are SDL's state at translation time, not the event's own, and are set on every
    // event.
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
            // A touch screen's own mouse is made from its fingers (finger()).
            if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID)
                return;
            mMouseDown = event.type == SDL_MOUSEBUTTONDOWN;
            out.type = mMouseDown ? NativeEventType::MOUSE_DOWN : NativeEventType::MOUSE_UP;
            out.stageX = toStageX(event.button.x);
            out.stageY = toStageY(event.button.y);
            out.buttonDown = mMouseDown;
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) return;
            out.type = NativeEventType::MOUSE_MOVE;
            out.stageX = toStageX(event.motion.x);
            out.stageY = toStageY(event.motion.y);
            // Motion takes the button from the event's own state mask, not from mMouseDown.
            out.buttonDown = (event.motion.state & SDL_BUTTON_LMASK) != 0;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.type =
                event.type == SDL_KEYDOWN ? NativeEventType::KEY_DOWN : NativeEventType::KEY_UP;
            out.keyCode = toKeyCode(event.key.keysym.sym, event.key.keysym.scancode);
            out.charCode = toCharCode(event.key.keysym.sym, out.shiftKey);
            out.keyLocation = toKeyLocation(event.key.keysym.scancode);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            // Touches that SDL makes of the mouse are the mouse already.
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
            // SDL gives finger positions as fractions of the window from 0 to 1, so they are
            // scaled to window units before the stage mapping: 0.5 on an 800-wide window is x 400.
            finger(event.type == SDL_FINGERDOWN ? NativeEventType::TOUCH_BEGIN
                   : event.type == SDL_FINGERUP ? NativeEventType::TOUCH_END
                                                : NativeEventType::TOUCH_MOVE,
                   {event.tfinger.touchId, event.tfinger.fingerId},
                   toStageX(event.tfinger.x * mWindowWidth),
                   toStageY(event.tfinger.y * mWindowHeight), event.tfinger.pressure);
            // finger() queues its own events, so nothing is pushed here.
            return;
        case SDL_TEXTINPUT:
            out.type = NativeEventType::TEXT_INPUT;
            out.text = event.text.text;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    out.type = NativeEventType::RESIZE;
                    // dispatch reads the new window size from stageX and stageY.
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
                    // Other window events produce nothing.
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
    // Needs only SDL video to be running, not this stage's window; empty when there is no text.
    // SDL's copy is freed after it is copied into the string.
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText()) return {};
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
}

// Failures come back as a trace and false, not as an exception.
bool NativeStage::setClipboardText(const std::string& text) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        trace("No clipboard without video: the text was not copied");
        return false;
    }
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        trace("The clipboard refused the text: ", SDL_GetError());
        return false;
    }
    return true;
}

void NativeStage::present() {
    if (!mWindow) return;
    // Paints only while the display list has children; the painter is made on the first such
    // frame.
    if (mDisplayList && mDisplayList->numChildren() > 0) {
        if (!mPainter) mPainter = std::make_unique<NativeDisplayPainter>();
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(mWindow, &width, &height);
        // The platform's own pictures are placed and scaled as the stage is.
        const ContentPlacement placement = contentPlacement();
        const double density = contentsScaleFactor();
        // The placement is in window units and the painter works in drawable pixels, so all of it
        // is multiplied by the density: an offset of 100 at 2.0 becomes 200 pixels.
        mPainter->paint(*mDisplayList, width, height, placement.x * density, placement.y * density,
                        placement.scaleX * density, placement.scaleY * density);
    } else if (mPainter) {
        // Nothing of the platform's own is shown any more (the loading
        // picture has gone): its textures and program go with the painter.
        mPainter.reset();
    }
    // Read from the default framebuffer before the swap, while this frame is still in the back
    // buffer; a request is served once and then cleared.
    if (mCaptureRequested) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        mCapture = readPixels();
        mCaptureRequested = false;
    }
    if (mFrameHashing) hashFrame();
    // A window's swap hands the frame to the driver; the headless surface
    // is an off-screen buffer whose swap does nothing, and without a flush
    // the driver would keep collecting frames of commands until its own
    // limit (tens of megabytes) before drawing them.
    glFlush();
    SDL_GL_SwapWindow(mWindow);
    // Counts only presents made with a window.
    ++mPresentCount;
}

void NativeStage::hashFrame() {
    // The read binding is saved and restored around the read, so what was bound before stays
    // bound.
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(mWindow, &width, &height);
    mHashPixels.resize(static_cast<std::size_t>(width) * height * 4);
    // Alignment 1 packs rows without padding, so the buffer is exactly width × height × 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, mHashPixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    // The standard library's byte hash (64 bits here) runs at memory speed
    // even in a debug build; the size is folded in.
    const std::string_view bytes(reinterpret_cast<const char*>(mHashPixels.data()),
                                 mHashPixels.size());
    // The width goes into the high 32 bits and the height into the low ones, so the same bytes
    // read at 800×600 and at 600×800 hash differently.
    const uint64_t hash = std::hash<std::string_view>{}(bytes) ^
                          (static_cast<uint64_t>(width) << 32 | static_cast<uint32_t>(height));
    mFrameHash = hash;
}

RgbaImage NativeStage::readPixels() const {
    RgbaImage image;
    // Reads whichever framebuffer is bound for reading; present binds the default one first. A
    // closed stage gives an empty image.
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
    // Rows swap from the ends inward through one spare row: with height 5, rows 0 and 4 swap, then
    // 1 and 3, and row 2 stays.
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
    // Binding the default framebuffer and a viewport over the whole drawable makes the clear cover
    // the window whatever earlier drawing left bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, drawableWidth, drawableHeight);
    // mColor's bits 16 to 23 are red, 8 to 15 green and 0 to 7 blue, so 0x336699 clears to 0.2,
    // 0.4 and 0.6, always fully opaque.
    glClearColor(((mColor >> 16) & 0xFF) / 255.0f, ((mColor >> 8) & 0xFF) / 255.0f,
                 (mColor & 0xFF) / 255.0f, 1.0f);
    // The stencil is cleared with the colour so last frame's masks do not carry over; there is no
    // depth buffer to clear.
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

}  // namespace platform
