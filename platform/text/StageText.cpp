/*
 * Edits a UTF-32 text buffer with an anchor/active selection from a native stage's key and
 * text-input events while this input holds the single process-wide focus, and paints its viewport
 * into a bitmap through a freshly built NativeTextField. Stage callbacks registered by listen()
 * feed onNativeEvent, which skips keys held before focus and then routes typed text to insert and
 * keys to onKeyDown and the edit helpers. Edits and look setters call touch() to bump the revision
 * and restart the caret blink. dispatch hands StageTextEvents to registered listeners, and the
 * shared mAlive flag lets each callback path stop once a listener destroys the input. Single-line
 * drawing measures run widths and scrolls sideways; multi-line drawing wraps, scrolls vertically
 * and shares its layout with lineMove.
 */
#include "platform/text/StageText.h"

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "platform/text/NativeTextField.h"

namespace platform::text {

// The one input holding keyboard focus in the process; assignFocus takes it from the previous
// holder, and the destructor clears it so it never points at a destroyed input.
StageText* StageText::sFocus = nullptr;

namespace {

// Drawn in place of every character of a password.
constexpr char32_t BULLET = U'\u2022';

// Parses the runtime's character-set notation into (first, last, allowed)
// rules; a later rule wins over an earlier one.
struct Rule {
    char32_t first;
    char32_t last;
    bool allowed;
};

std::vector<Rule> parseRestrict(const std::u32string& pattern, bool& defaultAllowed) {
    std::vector<Rule> rules;
    // A leading '^' both makes unmatched characters allowed and, in the loop, flips the first
    // rules to excluding.
    defaultAllowed = !pattern.empty() && pattern[0] == U'^';
    bool allowing = true;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char32_t code = pattern[i];
        if (code == U'^') {
            allowing = !allowing;
            continue;
        }
        if (code == U'\\' && i + 1 < pattern.size()) code = pattern[++i];
        char32_t last = code;
        // A range needs a character after the '-'; "a-" at the end yields 'a' and then '-' as
        // single characters.
        if (i + 2 < pattern.size() && pattern[i + 1] == U'-') {
            i += 2;
            last = pattern[i];
            if (last == U'\\' && i + 1 < pattern.size()) last = pattern[++i];
        }
        // min/max let a reversed range such as "z-a" still cover a..z.
        rules.push_back({std::min(code, last), std::max(code, last), allowing});
    }
    return rules;
}

// Our text engine's alignment for an input's.
std::string fieldAlign(const std::string& textAlign) {
    // "start", "justify" and any unknown value fall back to "left"; "end" maps to "right".
    if (textAlign == "center" || textAlign == "right") return textAlign;
    if (textAlign == "end") return "right";
    return "left";
}

}  // namespace

// Multi-line mode is fixed here; no setter changes it later.
StageText::StageText(StageTextInitOptions options) : mMultiline(options.multiline) {}

// Clearing the flag first makes pending stage callbacks and any dispatch loop in progress stop.
// sFocus is cleared directly rather than through loseFocus, so no focusOut is dispatched.
StageText::~StageText() {
    *mAlive = false;
    unlisten();
    if (sFocus == this) sFocus = nullptr;
}

// --- text and editing ---------------------------------------------------------------------

std::string StageText::text() const {
    return encodeUtf8(mText);
}

void StageText::text(const std::string& value) {
    mText = decodeUtf8(value);
    // Example: maxChars 3 turns "hello" into "hel".
    if (mMaxChars > 0 && length() > mMaxChars) mText.resize(static_cast<std::size_t>(mMaxChars));
    mAnchor = mActive = length();
    touch();
}

void StageText::displayAsPassword(bool value) {
    mDisplayAsPassword = value;
    touch();
}

void StageText::selectRange(int32_t anchorIndex, int32_t activeIndex) {
    // The anchor may end up after the active index, which is a backward selection.
    mAnchor = std::clamp(anchorIndex, 0, length());
    mActive = std::clamp(activeIndex, 0, length());
    touch();
}

bool StageText::allowed(char32_t code) const {
    // Control characters and DEL are always refused, so line feeds only get through insert's
    // lineBreaks path.
    if (code < 0x20 || code == 0x7F) return false;
    if (mRestrict.empty()) return true;
    bool result = false;
    // The pattern is parsed again for every character tested; result starts as the pattern's
    // default and each matching rule overrides it, so the last match wins.
    for (const Rule& rule : parseRestrict(decodeUtf8(mRestrict), result))
        if (code >= rule.first && code <= rule.last) result = rule.allowed;
    return result;
}

bool StageText::insert(const std::u32string& typed, bool lineBreaks) {
    if (!mEditable) return false;
    std::u32string accepted;
    for (const char32_t code : typed)
        if (allowed(code) || (lineBreaks && mMultiline && code == U'\n')) accepted.push_back(code);
    const int32_t from = std::min(mAnchor, mActive), to = std::max(mAnchor, mActive);
    if (mMaxChars > 0) {
        // Room counts the selection as already freed. Example: maxChars 5, text "abcd" with "bc"
        // selected gives 5 - (4 - 2) = 3, so typing "xyzw" inserts "xyz". The max with 0 covers a
        // text already over a later, shorter limit.
        const int32_t room = std::max(0, mMaxChars - (length() - (to - from)));
        if (static_cast<int32_t>(accepted.size()) > room)
            accepted.resize(static_cast<std::size_t>(room));
    }
    // Nothing that may be typed (or no room for it) leaves a selection be.
    if (accepted.empty()) return false;
    mText.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), accepted);
    moveCaret(from + static_cast<int32_t>(accepted.size()));
    return true;
}

bool StageText::eraseSelectionOr(int32_t from, int32_t to) {
    if (!mEditable) return false;
    // A non-empty selection overrides the range passed in.
    if (mAnchor != mActive) {
        from = std::min(mAnchor, mActive);
        to = std::max(mAnchor, mActive);
    }
    from = std::clamp(from, 0, length());
    to = std::clamp(to, 0, length());
    // Example: Backspace at 0 asks for (-1, 0), clamped to (0, 0), so nothing changes and false
    // comes back.
    if (from >= to) return false;
    mText.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    moveCaret(from);
    return true;
}

void StageText::moveCaret(int32_t index) {
    mAnchor = mActive = std::clamp(index, 0, length());
    touch();
}

void StageText::moveActive(int32_t index) {
    mActive = std::clamp(index, 0, length());
    touch();
}

bool StageText::copySelection() const {
    const int32_t from = std::min(mAnchor, mActive), to = std::max(mAnchor, mActive);
    // A password or an empty selection leaves the clipboard untouched.
    if (mDisplayAsPassword || from == to) return false;
    return NativeStage::setClipboardText(encodeUtf8(
        mText.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from))));
}

bool StageText::cutSelection() {
    // The text goes only once the clipboard holds it.
    if (!mEditable || !copySelection()) return false;
    // After a successful copy the selection is non-empty, so the arguments are ignored and the
    // selection itself is erased.
    return eraseSelectionOr(mActive, mActive);
}

bool StageText::paste() {
    std::u32string pasted = decodeUtf8(NativeStage::clipboardText());
    if (mMultiline) {
        // Line breaks stay, as line feeds.
        std::u32string lines;
        for (std::size_t i = 0; i < pasted.size(); ++i) {
            char32_t code = pasted[i];
            if (code == U'\r') {
                // A CR LF pair collapses into one line feed, and a lone CR also becomes one.
                if (i + 1 < pasted.size() && pasted[i + 1] == U'\n') ++i;
                code = U'\n';
            }
            lines.push_back(code == U'\t' ? U' ' : code);
        }
        return insert(lines, true);
    }
    // One line: line breaks become spaces.
    for (char32_t& code : pasted)
        if (code == U'\r' || code == U'\n' || code == U'\t') code = U' ';
    return insert(pasted);
}

// --- look ------------------------------------------------------------------------------------

void StageText::color(uint32_t value) {
    // Alpha bits are dropped; drawing adds full opacity back.
    mColor = value & 0xFFFFFF;
    touch();
}

void StageText::fontFamily(const std::string& value) {
    mFontFamily = value;
    touch();
}

void StageText::fontSize(int32_t value) {
    // Sizes below 1 become 1.
    mFontSize = std::max(1, value);
    touch();
}

void StageText::fontWeight(const std::string& value) {
    mFontWeight = value;
    touch();
}

void StageText::fontPosture(const std::string& value) {
    mFontPosture = value;
    touch();
}

void StageText::textAlign(const std::string& value) {
    mTextAlign = value;
    touch();
}

// --- placement and focus ------------------------------------------------------------------

void StageText::stage(NativeStage* value) {
    // Reattaching to the same stage, or any change after dispose, does nothing.
    if (value == mStage || mDisposed) return;
    // Focus goes first, so stopTextInput reaches the old stage; the listener tokens also belong to
    // the old stage and are removed before the switch.
    if (hasFocus()) loseFocus();
    unlisten();
    mStage = value;
    listen();
    touch();
}

void StageText::viewPort(const ViewPort& value) {
    // A place or size that is no number of pixels counts as 0: such a
    // viewport shows nothing rather than asking layout and pictures to
    // measure with it.
    const auto pixels = [](double v) { return std::isfinite(v) ? v : 0.0; };
    mViewPort = {pixels(value.x), pixels(value.y), pixels(value.width), pixels(value.height)};
    touch();
}

void StageText::visible(bool value) {
    mVisible = value;
    touch();
}

void StageText::assignFocus() {
    if (mDisposed || hasFocus()) return;
    // The previous holder gets its focusOut before this input's focusIn.
    if (sFocus) sFocus->loseFocus();
    sFocus = this;
    // Keys already held (steering, thrust, the key that opened the input)
    // are not typed: their repeats and their release pass it by.
    mHeldBeforeFocus = mStage ? mStage->keysDown() : std::vector<uint32_t>{};
    // A leftover drop flag from an earlier focus must not swallow the first typed text.
    mDropText = false;
    if (mStage) mStage->startTextInput();
    touch();
    dispatch(StageTextEvent::FOCUS_IN);
}

void StageText::loseFocus() {
    // Only the holder can lose focus; otherwise nothing happens.
    if (sFocus != this) return;
    sFocus = nullptr;
    if (mStage) mStage->stopTextInput();
    touch();
    dispatch(StageTextEvent::FOCUS_OUT);
}

void StageText::listen() {
    if (!mStage) return;
    // One listener token per event type; each callback holds only a weak reference to the alive
    // flag, so it does nothing after destruction.
    for (const char* type :
         {NativeEventType::KEY_DOWN, NativeEventType::KEY_UP, NativeEventType::TEXT_INPUT})
        mTokens.push_back(mStage->addEventListener(
            type, [this, alive = std::weak_ptr<bool>(mAlive)](const NativeEvent& event) {
                if (const auto a = alive.lock(); a && *a) onNativeEvent(event);
            }));
}

void StageText::unlisten() {
    // Without a stage the tokens are simply forgotten.
    if (mStage)
        for (const int token : mTokens) mStage->removeEventListener(token);
    mTokens.clear();
}

void StageText::dispose() {
    if (mDisposed) return;
    // Focus is released while the stage and listeners are still set, so stopTextInput and focusOut
    // still go out before both are dropped.
    loseFocus();
    unlisten();
    mStage = nullptr;
    mListeners.clear();
    mDisposed = true;
}

// --- keyboard --------------------------------------------------------------------------------

void StageText::onNativeEvent(const NativeEvent& event) {
    // Unfocused inputs ignore everything their stage sends.
    if (!hasFocus()) return;
    const bool key =
        event.type == NativeEventType::KEY_DOWN || event.type == NativeEventType::KEY_UP;
    const auto held = std::find(mHeldBeforeFocus.begin(), mHeldBeforeFocus.end(), event.keyCode);
    // A held key's keyDown marks the next text event for dropping; its keyUp removes it from the
    // list, so later presses type normally.
    if (key && held != mHeldBeforeFocus.end()) {
        // A repeat of a key held before the focus came, and the text it
        // would type right after; its release frees the key for typing.
        mDropText = event.type == NativeEventType::KEY_DOWN;
        if (event.type == NativeEventType::KEY_UP) mHeldBeforeFocus.erase(held);
        return;
    }
    // Any other key event clears the flag, so only text that directly follows a held key's repeat
    // is dropped.
    if (key) mDropText = false;
    if (event.type == NativeEventType::TEXT_INPUT && mDropText) {
        mDropText = false;
        return;
    }
    if (event.type == NativeEventType::TEXT_INPUT) {
        if (insert(decodeUtf8(event.text))) dispatch(StageTextEvent::CHANGE);
    } else if (event.type == NativeEventType::KEY_DOWN) {
        // The copied pointer keeps the flag readable even if a keyDown listener destroys this
        // input; editing runs only if it is still alive.
        const auto alive = mAlive;
        dispatch(StageTextEvent::KEY_DOWN, &event);
        if (*alive) onKeyDown(event);
    } else if (event.type == NativeEventType::KEY_UP) {
        dispatch(StageTextEvent::KEY_UP, &event);
    }
}

void StageText::onKeyDown(const NativeEvent& event) {
    // A listener may have taken the focus away or disposed the input.
    if (!hasFocus()) return;
    // The selection bounds are taken before any move changes them.
    const int32_t from = std::min(mAnchor, mActive), to = std::max(mAnchor, mActive);
    // With Shift the caret's moves carry the selection's active end along,
    // and the anchor stays.
    const auto go = [this, &event](int32_t index) {
        if (event.shiftKey)
            moveActive(index);
        else
            moveCaret(index);
    };
    bool changed = false;
    switch (event.keyCode) {
        case Keyboard::BACKSPACE:
            // Without a selection this erases the code point before the active end; example: caret
            // at 3 erases [2, 3).
            changed = eraseSelectionOr(mActive - 1, mActive);
            break;
        case Keyboard::DELETE:
            changed = eraseSelectionOr(mActive, mActive + 1);
            break;
        case Keyboard::LEFT:
            // Without Shift, Left collapses a selection to its start; otherwise the active end
            // steps one left, clamped at 0 by the move helpers.
            go(from != to && !event.shiftKey ? from : mActive - 1);
            break;
        case Keyboard::RIGHT:
            go(from != to && !event.shiftKey ? to : mActive + 1);
            break;
        case Keyboard::HOME:
            // Single-line Home and End go to the text's ends; multi-line ones to the current
            // wrapped line's ends.
            go(mMultiline ? lineMove(-2) : 0);
            break;
        case Keyboard::END:
            go(mMultiline ? lineMove(2) : length());
            break;
        case Keyboard::UP:
            if (mMultiline) go(lineMove(-1));
            break;
        case Keyboard::DOWN:
            if (mMultiline) go(lineMove(1));
            break;
        case Keyboard::ENTER:
            if (mMultiline) changed = insert(U"\n", true);
            break;
        // The letter cases compare against uppercase key codes and act only with Ctrl.
        case 'A':
            if (event.ctrlKey) {
                // The anchor is set directly; moveActive then bumps the revision.
                mAnchor = 0;
                moveActive(length());
            }
            break;
        case 'C':
            // Copying changes no text, so no change event follows.
            if (event.ctrlKey) copySelection();
            break;
        case 'X':
            if (event.ctrlKey) changed = cutSelection();
            break;
        case 'V':
            if (event.ctrlKey) changed = paste();
            break;
        default:
            break;
    }
    if (changed) dispatch(StageTextEvent::CHANGE);
}

// --- events ----------------------------------------------------------------------------------

void StageText::addEventListener(const std::string& type, const Function& listener) {
    // A disposed input or an empty function adds nothing; a listener with the same type and
    // function is kept once.
    if (mDisposed || !listener) return;
    for (const Listener& l : mListeners)
        if (l.type == type && l.function == listener) return;
    mListeners.push_back({type, listener});
}

void StageText::removeEventListener(const std::string& type, const Function& listener) {
    // Removes every entry with that type and function.
    std::erase_if(mListeners,
                  [&](const Listener& l) { return l.type == type && l.function == listener; });
}

bool StageText::hasEventListener(const std::string& type) const {
    return std::any_of(mListeners.begin(), mListeners.end(),
                       [&](const Listener& l) { return l.type == type; });
}

void StageText::dispatch(const std::string& type, const NativeEvent* key) {
    StageTextEvent event(type, this);
    if (key) {
        event.keyCode = key->keyCode;
        event.charCode = key->charCode;
        event.ctrlKey = key->ctrlKey;
        event.shiftKey = key->shiftKey;
        event.altKey = key->altKey;
    }
    // Listeners added or removed meanwhile take effect next time; one may
    // dispose the input, which ends the delivery.
    const std::vector<Listener> listeners = mListeners;
    const auto alive = mAlive;
    for (const Listener& l : listeners) {
        // Checked before each call, since the previous listener may have disposed or destroyed the
        // input.
        if (!*alive || mDisposed) return;
        if (l.type == type) l.function(&event);
    }
}

void StageText::touch() {
    // Resetting the blink start makes the caret show right after any change, because the phase
    // restarts at 0.
    ++mRevision;
    mBlinkStart = Clock::now();
}

// --- pictures --------------------------------------------------------------------------------

bool StageText::caretShown() const {
    if (!hasFocus() || !mStage || !mVisible || !mEditable) return false;
    // Example: 600 ms after touch the phase is 600 of 1060, not below 530, so hidden; at 1100 ms
    // it is 40, so shown.
    const double phase = std::fmod(Clock::now() - mBlinkStart, 2 * CARET_BLINK_MILLISECONDS);
    return phase < CARET_BLINK_MILLISECONDS;
}

void StageText::drawViewPortToBitmapData(BitmapData& bitmap) {
    if (mViewPort.width <= 0 || mViewPort.height <= 0)
        throw IllegalOperationError("StageText.drawViewPortToBitmapData(): no viewport");
    // The viewport size is truncated: a 100.7-pixel-wide viewport needs a bitmap exactly 100 wide.
    if (bitmap.width() != static_cast<int>(mViewPort.width) ||
        bitmap.height() != static_cast<int>(mViewPort.height))
        throw ArgumentError(
            "StageText.drawViewPortToBitmapData(): the bitmap is not as large as the viewport");
    draw(bitmap, false);
}

void StageText::drawLive(BitmapData& bitmap) {
    draw(bitmap, caretShown());
}

void StageText::draw(BitmapData& bitmap, bool caret) {
    if (mMultiline) {
        drawLines(bitmap, caret);
        return;
    }
    std::u32string shown = mText;
    if (mDisplayAsPassword) std::fill(shown.begin(), shown.end(), BULLET);
    const std::string align = fieldAlign(mTextAlign);

    NativeTextField field;
    // Only exactly "bold" and "italic" turn those styles on.
    field.defaultTextFormat(TextFormat(mFontFamily, mFontSize, mColor, mFontWeight == "bold",
                                       mFontPosture == "italic"));
    // The width of a run up to the caret, trailing spaces included: measure
    // it with a closing mark and take the mark away again.
    auto advance = [&field](const std::u32string& run) {
        field.text(encodeUtf8(run + U"|"));
        const double withMark = field.textWidth();
        field.text("|");
        return withMark - field.textWidth();
    };
    const double full = advance(shown);
    const double caretAt = advance(shown.substr(0, static_cast<std::size_t>(mActive)));
    // A single letter gives line metrics even when the text is empty.
    field.text("Q");
    const TextLineMetrics metrics = field.getLineMetrics(0);

    const double room = std::max(0.0, mViewPort.width - 2 * NativeTextField::GUTTER);
    double left = NativeTextField::GUTTER;
    if (full <= room) {
        mScrollX = 0;
        // Example: viewport 200 wide, text 100 wide, centred: left = 50.
        if (align == "center") left = (mViewPort.width - full) / 2;
        if (align == "right") left = mViewPort.width - NativeTextField::GUTTER - full;
    } else {
        // Long text scrolls sideways so that the caret stays in view.
        mScrollX = std::clamp(mScrollX, caretAt - room, caretAt);
        // Then it stays within the text; full exceeds room here, so the bounds are ordered.
        mScrollX = std::clamp(mScrollX, 0.0, full - room);
        left = NativeTextField::GUTTER - mScrollX;
    }
    const double lineHeight = metrics.ascent + metrics.descent;
    // Vertically centred and floored to a whole pixel.
    const double top = std::floor((mViewPort.height - lineHeight) / 2);

    // The field is made wider than the text so it never wraps; drawing at left minus the gutter
    // puts the first glyph at left.
    field.width(full + 4 * NativeTextField::GUTTER + 1);
    field.height(lineHeight + 2 * NativeTextField::GUTTER);
    field.text(encodeUtf8(shown));
    field.drawTo(bitmap, left - NativeTextField::GUTTER, top - NativeTextField::GUTTER);

    if (caret) {
        const int x = static_cast<int>(std::lround(left + caretAt));
        // Roughly a twentieth of the font size, at least 1: size 12 gives 1, size 30 gives 2.
        const int thickness = std::max(1, static_cast<int>(std::lround(mFontSize / 20.0)));
        bitmap.fillRect(x, static_cast<int>(top), thickness,
                        static_cast<int>(std::ceil(lineHeight)), 0xFF000000 | mColor);
    }
}

// --- multi-line ----------------------------------------------------------------------------

std::u32string StageText::shownText() const {
    std::u32string shown = mText;
    // Line breaks stay so the wrapping and line count match the real text.
    if (mDisplayAsPassword)
        for (char32_t& code : shown)
            if (code != U'\n') code = BULLET;
    return shown;
}

void StageText::setUpLines(NativeTextField& field) const {
    // Alignment is left to the field here, using the same mapping as single-line drawing.
    field.defaultTextFormat(TextFormat(mFontFamily, mFontSize, mColor, mFontWeight == "bold",
                                       mFontPosture == "italic", false, "", "",
                                       fieldAlign(mTextAlign)));
    field.width(mViewPort.width);
    field.height(mViewPort.height);
    field.multiline(true);
    field.wordWrap(true);
    field.text(encodeUtf8(shownText()));
}

StageText::CaretPlace StageText::caretPlace(NativeTextField& field, const std::u32string& text,
                                            int32_t index) {
    CaretPlace place;
    const int32_t lines = field.numLines();
    while (place.line + 1 < lines && field.getLineOffset(place.line + 1) <= index) ++place.line;
    place.y = NativeTextField::GUTTER;
    // The top is the gutter plus the full heights of earlier lines; the caret's own height below
    // excludes leading.
    for (int32_t l = 0; l < place.line; ++l) place.y += field.getLineMetrics(l).height;
    const TextLineMetrics metrics = field.getLineMetrics(place.line);
    place.height = metrics.ascent + metrics.descent;
    const auto before =
        index > field.getLineOffset(place.line) ? field.getCharBoundaries(index - 1) : std::nullopt;
    if (before) {
        place.x = before->x + before->width;
    } else if (text.empty()) {
        const std::string& align = field.defaultTextFormat().align;
        place.x = align == "center"  ? field.width() / 2
                  : align == "right" ? field.width() - NativeTextField::GUTTER
                                     : NativeTextField::GUTTER;
    } else {
        place.x = metrics.x;
    }
    return place;
}

std::pair<int32_t, int32_t> StageText::lineRange(NativeTextField& field, const std::u32string& text,
                                                 int32_t line) {
    const int32_t first = field.getLineOffset(line);
    // A line ends before its line break, or before the first character of
    // the line it wraps into.
    if (line + 1 < field.numLines()) return {first, field.getLineOffset(line + 1) - 1};
    return {first, static_cast<int32_t>(text.size())};
}

int32_t StageText::lineMove(int32_t direction) {
    NativeTextField field;
    setUpLines(field);
    const std::u32string shown = shownText();
    const CaretPlace here = caretPlace(field, shown, mActive);
    // Home and End take the current line's ends.
    if (direction == -2 || direction == 2) {
        const auto [first, last] = lineRange(field, shown, here.line);
        return direction < 0 ? first : last;
    }
    const int32_t target = here.line + direction;
    // Up from the first line goes to 0, Down from the last goes to the end.
    if (target < 0) return 0;
    if (target >= field.numLines()) return length();
    const auto [first, last] = lineRange(field, shown, target);
    int32_t best = first;
    double bestDistance = -1;
    // Tries every position on the target line and keeps the one whose x is nearest the caret's; a
    // tie keeps the earlier position.
    for (int32_t index = first; index <= last; ++index) {
        const double distance = std::abs(caretPlace(field, shown, index).x - here.x);
        if (bestDistance < 0 || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

void StageText::drawLines(BitmapData& bitmap, bool caret) {
    NativeTextField field;
    setUpLines(field);
    const std::u32string shown = shownText();
    const CaretPlace place = caretPlace(field, shown, mActive);
    // Scrolled so that the caret's line stays in view.
    const double room = mViewPort.height;
    const double whole = field.textHeight() + 2 * NativeTextField::GUTTER;
    // Scrolls at least far enough that the caret's bottom plus a gutter fits. Example: room 100,
    // caret top 150, height 14, gutter 2 gives at least 66.
    mScrollY = std::max(mScrollY, place.y + place.height + NativeTextField::GUTTER - room);
    // and at most to the caret's top minus a gutter, 148 in that example.
    mScrollY = std::min(mScrollY, place.y - NativeTextField::GUTTER);
    // Finally the scroll is held within the content, and at 0 when everything fits.
    mScrollY = std::clamp(mScrollY, 0.0, std::max(0.0, whole - room));
    // One pixel taller than the content, so the field shows every line before being shifted up by
    // the scroll.
    field.height(whole + 1);
    field.drawTo(bitmap, 0, -mScrollY);
    if (caret) {
        const int thickness = std::max(1, static_cast<int>(std::lround(mFontSize / 20.0)));
        bitmap.fillRect(static_cast<int>(std::lround(place.x)),
                        static_cast<int>(std::lround(place.y - mScrollY)), thickness,
                        static_cast<int>(std::ceil(place.height)), 0xFF000000 | mColor);
    }
}

}  // namespace platform::text
