#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Function.h"
#include "platform/NativeStage.h"
#include "platform/Object.h"
#include "platform/display/BitmapData.h"
#include "platform/text/NativeTextField.h"

namespace platform::text {

class StageText;

struct StageTextInitOptions {
    bool multiline = false;
};

// A rectangle of the native stage, in pixels.
struct ViewPort {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const ViewPort&) const = default;
};

// What a text input tells its listeners: "change" (the player edited the
// text), "focusIn", "focusOut", "keyDown" and "keyUp" (with the runtime's key
// codes; Enter is 13).
class StageTextEvent : public Object {
public:
    static constexpr const char* CHANGE = "change";
    static constexpr const char* FOCUS_IN = "focusIn";
    static constexpr const char* FOCUS_OUT = "focusOut";
    static constexpr const char* KEY_DOWN = "keyDown";
    static constexpr const char* KEY_UP = "keyUp";

    StageTextEvent(std::string type, StageText* target) : mType(std::move(type)), mTarget(target) {}
    const std::string& type() const { return mType; }
    StageText* target() const { return mTarget; }
    uint32_t keyCode = 0;
    uint32_t charCode = 0;
    bool ctrlKey = false;
    bool shiftKey = false;
    bool altKey = false;

private:
    std::string mType;
    StageText* mTarget;
};

// Our text input, the desktop's stand-in for a phone's native
// text field. It edits a line of text from the native stage's keyboard
// events while it has the focus, as a desktop's own field does: typed text
// ("textInput") and pasted text replace the selection, Backspace and Delete
// erase it, Left, Right, Home and End move the caret (Left and Right first
// collapse a selection to its start or end), with Shift they move the
// selection's active end; Ctrl+A selects all, Ctrl+C copies, Ctrl+X cuts and
// Ctrl+V pastes through the system clipboard. A password is never copied
// or cut, and a read-only input copies but does not cut. Only keys
// pressed after it got the focus count: a key held down before (and its
// repeats, and the text they type) is passed by until released. It is not drawn
// by itself: its owner asks it for the picture of its viewport (text and a
// blinking caret, set with our text engine) and shows that above the frame.
//
// A single-line input keeps one line that scrolls sideways. A multi-line
// one wraps its text at the viewport's width and scrolls up and down; there
// Enter adds a line break, Up and Down move the caret (or with Shift the
// active end) to the nearest place on the line above or below, Home and End
// go to the ends of that line, and pasted and copied line breaks stay.
//
// Settings of a phone keyboard (auto-capitalisation, autocorrection, locale,
// return-key label, keyboard type) are kept and reported but change nothing
// on a desktop. Positions (selection, caret, maxChars) count code points.
class StageText {
public:
    static constexpr double CARET_BLINK_MILLISECONDS = 530;

    explicit StageText(StageTextInitOptions options = {});
    ~StageText();
    StageText(const StageText&) = delete;
    StageText& operator=(const StageText&) = delete;

    // --- text and editing ---
    std::string text() const;
    // Replaces the text (cut to maxChars) without a "change"; the caret goes
    // to the end.
    void text(const std::string& value);
    int32_t maxChars() const { return mMaxChars; }
    // 0: no limit. A shorter limit does not cut a text already there.
    void maxChars(int32_t value) { mMaxChars = value < 0 ? 0 : value; }
    // The characters the player may type, in the runtime's notation: single
    // characters and ranges ("A-Za-z0-9"), "^" excludes what follows, "\" escapes
    // "-", "^" and "\". Empty: every character.
    const std::string& restrict() const { return mRestrict; }
    void restrict(const std::string& value) { mRestrict = value; }
    bool editable() const { return mEditable; }
    void editable(bool value) { mEditable = value; }
    bool displayAsPassword() const { return mDisplayAsPassword; }
    void displayAsPassword(bool value);
    bool multiline() const { return mMultiline; }

    int32_t selectionAnchorIndex() const { return mAnchor; }
    int32_t selectionActiveIndex() const { return mActive; }
    // Both indices are held within 0..length; the caret is at the active one.
    void selectRange(int32_t anchorIndex, int32_t activeIndex);

    // --- look ---
    uint32_t color() const { return mColor; }
    void color(uint32_t value);
    const std::string& fontFamily() const { return mFontFamily; }
    void fontFamily(const std::string& value);
    // In pixels.
    int32_t fontSize() const { return mFontSize; }
    void fontSize(int32_t value);
    // "normal" or "bold".
    const std::string& fontWeight() const { return mFontWeight; }
    void fontWeight(const std::string& value);
    // "normal" or "italic".
    const std::string& fontPosture() const { return mFontPosture; }
    void fontPosture(const std::string& value);
    // "left", "center", "right", "start" (left), "end" (right) or "justify" (left).
    const std::string& textAlign() const { return mTextAlign; }
    void textAlign(const std::string& value);

    // --- phone keyboard settings (kept, without effect here) ---
    const std::string& autoCapitalize() const { return mAutoCapitalize; }
    void autoCapitalize(const std::string& value) { mAutoCapitalize = value; }
    bool autoCorrect() const { return mAutoCorrect; }
    void autoCorrect(bool value) { mAutoCorrect = value; }
    const std::string& locale() const { return mLocale; }
    void locale(const std::string& value) { mLocale = value; }
    const std::string& returnKeyLabel() const { return mReturnKeyLabel; }
    void returnKeyLabel(const std::string& value) { mReturnKeyLabel = value; }
    const std::string& softKeyboardType() const { return mSoftKeyboardType; }
    void softKeyboardType(const std::string& value) { mSoftKeyboardType = value; }

    // --- placement ---
    // The native stage whose keyboard the input reads; null detaches it (and
    // takes the focus away).
    NativeStage* stage() const { return mStage; }
    void stage(NativeStage* value);
    const ViewPort& viewPort() const { return mViewPort; }
    void viewPort(const ViewPort& value);
    bool visible() const { return mVisible; }
    void visible(bool value);

    // --- focus ---
    // Takes the keyboard focus from any other input of the process.
    void assignFocus();
    bool hasFocus() const { return sFocus == this; }

    // --- pictures ---
    // Draws the viewport's text (no caret) into a bitmap of the viewport's
    // size (truncated to whole pixels). Throws IllegalOperationError without
    // a viewport and ArgumentError for a bitmap of another size.
    void drawViewPortToBitmapData(BitmapData& bitmap);
    // The live picture: the text and, while the caret blinks on, the caret.
    void drawLive(BitmapData& bitmap);
    // Whether the caret shows now (focused, on a stage, visible, editable,
    // and in the bright half of its blink).
    bool caretShown() const;
    // Changes whenever the picture changes, blinking aside.
    uint64_t revision() const { return mRevision; }

    // --- events ---
    // Listeners receive the StageTextEvent*; one added twice is kept once.
    void addEventListener(const std::string& type, const Function& listener);
    void removeEventListener(const std::string& type, const Function& listener);
    bool hasEventListener(const std::string& type) const;

    // Detaches from the stage and drops the listeners for good.
    void dispose();
    bool disposed() const { return mDisposed; }

private:
    struct Listener {
        std::string type;
        Function function;
    };

    void onNativeEvent(const NativeEvent& event);
    void onKeyDown(const NativeEvent& event);
    // Puts text in place of the selection, filtered and cut to maxChars;
    // answers whether the text changed.
    bool insert(const std::u32string& typed, bool lineBreaks = false);
    bool eraseSelectionOr(int32_t from, int32_t to);
    bool allowed(char32_t code) const;
    // Collapses the selection to a caret at the index (held within the text).
    void moveCaret(int32_t index);
    // Moves the selection's active end to the index, the anchor staying.
    void moveActive(int32_t index);
    // The clipboard's part: whether the selection went to the clipboard (a
    // password's never does), whether cutting or pasting changed the text.
    bool copySelection() const;
    bool cutSelection();
    bool paste();
    void dispatch(const std::string& type, const NativeEvent* key = nullptr);
    void touch();
    void loseFocus();
    void listen();
    void unlisten();
    void draw(BitmapData& bitmap, bool caret);
    void drawLines(BitmapData& bitmap, bool caret);
    // The text as shown (bullets for a password), set in a field of the
    // viewport's width that wraps it.
    std::u32string shownText() const;
    void setUpLines(NativeTextField& field) const;
    // Where the caret stands before a position, in a field set up by
    // setUpLines: its line, and its left and top in the field.
    struct CaretPlace {
        int32_t line = 0;
        double x = 0;
        double y = 0;
        double height = 0;
    };
    static CaretPlace caretPlace(NativeTextField& field, const std::u32string& text, int32_t index);
    // The positions a caret can take on a line: [first, last].
    static std::pair<int32_t, int32_t> lineRange(NativeTextField& field, const std::u32string& text,
                                                 int32_t line);
    // The caret's position after Up (-1), Down (+1), Home (-2) or End (+2)
    // in a multi-line input.
    int32_t lineMove(int32_t direction);
    int32_t length() const { return static_cast<int32_t>(mText.size()); }

    static StageText* sFocus;

    std::u32string mText;
    int32_t mMaxChars = 0;
    std::string mRestrict;
    bool mEditable = true;
    bool mDisplayAsPassword = false;
    bool mMultiline = false;
    int32_t mAnchor = 0;
    int32_t mActive = 0;

    uint32_t mColor = 0x000000;
    std::string mFontFamily = "Arial";
    int32_t mFontSize = 12;
    std::string mFontWeight = "normal";
    std::string mFontPosture = "normal";
    std::string mTextAlign = "left";

    std::string mAutoCapitalize = "none";
    bool mAutoCorrect = false;
    std::string mLocale = "en";
    std::string mReturnKeyLabel = "default";
    std::string mSoftKeyboardType = "default";

    NativeStage* mStage = nullptr;
    std::vector<int> mTokens;
    ViewPort mViewPort;
    bool mVisible = true;
    double mScrollX = 0;  // pixels of text scrolled out at the left
    double mScrollY = 0;  // multi-line: pixels scrolled out at the top
    double mBlinkStart = 0;
    uint64_t mRevision = 1;
    std::vector<Listener> mListeners;
    // Keys held when the focus came, until released; whether the next
    // typed text is one of theirs.
    std::vector<uint32_t> mHeldBeforeFocus;
    bool mDropText = false;
    bool mDisposed = false;
    // A listener may destroy the input's owner, and with it the input:
    // dispatches check this before they touch the input again.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace platform::text
