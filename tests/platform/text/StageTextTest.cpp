#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Function.h"
#include "platform/NativeStage.h"
#include "platform/display/BitmapData.h"
#include "platform/text/StageText.h"
#include "tests/support/TestSupport.h"

namespace Keyboard = platform::Keyboard;
using platform::NativeEvent;
namespace NativeEventType = platform::NativeEventType;
using platform::text::StageText;
using platform::text::StageTextEvent;

namespace {

// Keys pressed as a player presses them, each down and up, through the
// stage's queue: "Left", "S-Home" (with Shift), "C-V" (with Ctrl); "=abc"
// types "abc".
void pressKeys(platform::NativeStage& stage, const std::string& keys) {
    const std::pair<const char*, uint32_t> named[] = {
        {"Left", Keyboard::LEFT},  {"Right", Keyboard::RIGHT},    {"Up", Keyboard::UP},
        {"Down", Keyboard::DOWN},  {"Home", Keyboard::HOME},      {"End", Keyboard::END},
        {"Del", Keyboard::DELETE}, {"Bksp", Keyboard::BACKSPACE}, {"Enter", Keyboard::ENTER},
    };
    std::istringstream words(keys);
    for (std::string word; words >> word;) {
        if (word[0] == '=') {
            NativeEvent typed;
            typed.type = NativeEventType::TEXT_INPUT;
            typed.text = word.substr(1);
            stage.post(typed);
            continue;
        }
        NativeEvent event;
        event.shiftKey = word.starts_with("S-");
        event.ctrlKey = word.starts_with("C-");
        if (event.shiftKey || event.ctrlKey) word = word.substr(2);
        event.keyCode = word.size() == 1 ? static_cast<uint32_t>(word[0]) : 0;
        for (const auto& [name, code] : named)
            if (word == name) event.keyCode = code;
        ASSERT_NE(event.keyCode, 0u) << word;
        for (const char* phase : {NativeEventType::KEY_DOWN, NativeEventType::KEY_UP}) {
            event.type = phase;
            stage.post(event);
        }
    }
    stage.pumpEvents();
}

// An input on a native stage that is never opened: the keyboard arrives as
// synthetic events through the stage's queue, as the devices feed it.
class StageTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Clock::setManual(true);
        platform::Clock::resetManual(0);
        input.stage(&native);
        for (const char* type : {"change", "focusIn", "focusOut", "keyDown", "keyUp"})
            input.addEventListener(
                type, platform::Function([this](StageTextEvent* e) {
                    events.push_back(e->type() + ":" + std::to_string(e->keyCode));
                }));
    }
    void TearDown() override { platform::Clock::setManual(false); }

    void type(const std::string& text) {
        NativeEvent event;
        event.type = NativeEventType::TEXT_INPUT;
        event.text = text;
        native.post(event);
        native.pumpEvents();
    }
    void key(uint32_t code, bool ctrl = false) {
        for (const char* phase : {NativeEventType::KEY_DOWN, NativeEventType::KEY_UP}) {
            NativeEvent event;
            event.type = phase;
            event.keyCode = code;
            event.ctrlKey = ctrl;
            native.post(event);
        }
        native.pumpEvents();
    }
    int count(const std::string& entry) const {
        return static_cast<int>(std::count(events.begin(), events.end(), entry));
    }

    platform::NativeStage native;
    StageText input;
    std::vector<std::string> events;
};

TEST_F(StageTextTest, ReadsTheKeyboardOnlyWithTheFocus) {
    type("lost");
    EXPECT_EQ(input.text(), "");
    input.assignFocus();
    EXPECT_TRUE(input.hasFocus());
    type("Zoë");
    EXPECT_EQ(input.text(), "Zoë");
    EXPECT_EQ(input.selectionActiveIndex(), 3);  // code points
    EXPECT_EQ(count("focusIn:0"), 1);
    EXPECT_EQ(count("change:0"), 1);

    // Another input takes the focus away.
    StageText other;
    other.stage(&native);
    other.assignFocus();
    EXPECT_FALSE(input.hasFocus());
    EXPECT_EQ(count("focusOut:0"), 1);
    type("!");
    EXPECT_EQ(input.text(), "Zoë");
    EXPECT_EQ(other.text(), "!");
}

TEST_F(StageTextTest, EditsAtTheCaret) {
    input.text("ACE");
    input.assignFocus();
    EXPECT_EQ(input.selectionAnchorIndex(), 3);
    key(Keyboard::LEFT);
    type("B");  // the caret stood before E
    EXPECT_EQ(input.text(), "ACBE");
    key(Keyboard::HOME);
    key(Keyboard::DELETE);
    EXPECT_EQ(input.text(), "CBE");
    key(Keyboard::RIGHT);
    key(Keyboard::BACKSPACE);
    EXPECT_EQ(input.text(), "BE");
    key(Keyboard::END);
    key(Keyboard::BACKSPACE);
    EXPECT_EQ(input.text(), "B");
    key(Keyboard::BACKSPACE);
    key(Keyboard::BACKSPACE);  // nothing left: no change
    key(Keyboard::DELETE);
    EXPECT_EQ(input.text(), "");
    EXPECT_EQ(count("change:0"), 5);

    // A selection is replaced by what is typed, or erased as a whole.
    input.text("HELLO");
    input.selectRange(1, 4);
    type("I");
    EXPECT_EQ(input.text(), "HIO");
    input.selectRange(3, 0);
    key(Keyboard::BACKSPACE);
    EXPECT_EQ(input.text(), "");
    input.selectRange(-5, 99);
    EXPECT_EQ(input.selectionAnchorIndex(), 0);
    EXPECT_EQ(input.selectionActiveIndex(), 0);
}

TEST_F(StageTextTest, ShiftExtendsTheSelectionAndPlainArrowsCollapseIt) {
    // Single-line cases start from "HELLO", multi-line ones from three lines
    // in equal advances ("abc", "xy", "long line"); the selection given as
    // (anchor, active).
    struct Case {
        bool multiline;
        int32_t anchor, active;
        const char* keys;
        int32_t wantAnchor, wantActive;
        const char* wantText;
    };
    const Case cases[] = {
        {false, 5, 5, "S-Left S-Left", 5, 3, "HELLO"},
        {false, 5, 5, "S-Left S-Left S-Right", 5, 4, "HELLO"},
        {false, 2, 2, "S-Left S-Left S-Left", 2, 0, "HELLO"},  // not beyond the text
        {false, 3, 3, "S-Right S-Right S-Right", 3, 5, "HELLO"},
        {false, 2, 2, "S-Home", 2, 0, "HELLO"},
        {false, 4, 1, "S-End", 4, 5, "HELLO"},  // the active end passes the anchor
        {false, 2, 2, "C-A", 0, 5, "HELLO"},
        {false, 1, 4, "Left", 1, 1, "HELLO"},
        {false, 4, 1, "Left", 1, 1, "HELLO"},
        {false, 1, 4, "Right", 4, 4, "HELLO"},
        {false, 4, 1, "Right", 4, 4, "HELLO"},
        {false, 5, 5, "S-Left S-Left Bksp", 3, 3, "HEL"},
        {false, 0, 0, "S-Right S-Right Del", 0, 0, "LLO"},
        {false, 5, 5, "C-A =J", 1, 1, "J"},
        {false, 1, 1, "S-Right S-Right =ipp", 4, 4, "HippLO"},
        {true, 2, 2, "S-Down", 2, 6, "abc\nxy\nlong line"},
        {true, 2, 2, "S-Down S-Down", 2, 9, "abc\nxy\nlong line"},
        {true, 9, 9, "S-Up S-Up", 9, 2, "abc\nxy\nlong line"},
        {true, 5, 5, "S-Home", 5, 4, "abc\nxy\nlong line"},
        {true, 5, 5, "S-End", 5, 6, "abc\nxy\nlong line"},
        {true, 0, 0, "C-A", 0, 16, "abc\nxy\nlong line"},
        {true, 2, 2, "S-Down S-End Del", 2, 2, "ab\nlong line"},
    };
    for (const Case& c : cases) {
        StageText edited({c.multiline});
        edited.stage(&native);
        edited.fontFamily("Courier");
        edited.fontSize(16);
        edited.viewPort({0, 0, 400, 200});
        edited.text(c.multiline ? "abc\nxy\nlong line" : "HELLO");
        edited.selectRange(c.anchor, c.active);
        edited.assignFocus();
        int changes = 0;
        edited.addEventListener("change", platform::Function([&] { ++changes; }));
        pressKeys(native, c.keys);
        const std::string name = std::string(c.keys) + (c.multiline ? " (lines)" : "");
        EXPECT_EQ(edited.selectionAnchorIndex(), c.wantAnchor) << name;
        EXPECT_EQ(edited.selectionActiveIndex(), c.wantActive) << name;
        EXPECT_EQ(edited.text(), c.wantText) << name;
        EXPECT_EQ(changes, edited.text() == (c.multiline ? "abc\nxy\nlong line" : "HELLO") ? 0 : 1)
            << name;
    }
}

TEST_F(StageTextTest, LimitsWhatCanBeTyped) {
    input.maxChars(5);
    input.assignFocus();
    type("ABCDEFG");
    EXPECT_EQ(input.text(), "ABCDE");
    type("X");
    EXPECT_EQ(input.text(), "ABCDE");
    EXPECT_EQ(count("change:0"), 1);
    input.text("0123456789");  // a preset text is cut too
    EXPECT_EQ(input.text(), "01234");

    input.maxChars(0);
    input.text("");
    input.restrict("A-Z0-9 ");
    type("a1 B\tc\x7f");
    EXPECT_EQ(input.text(), "1 B");
    input.restrict("^0-9");
    type("x9y");
    EXPECT_EQ(input.text(), "1 Bxy");

    // Typed over a selection: a character not allowed leaves it, and the
    // rest fits what maxChars leaves beside the selection.
    input.text("");
    input.restrict("A-Z");
    type("ABCDE");
    input.selectRange(1, 3);
    type("1");
    EXPECT_EQ(input.text(), "ABCDE");
    EXPECT_EQ(input.selectionActiveIndex(), 3);
    input.maxChars(5);
    type("XYZ");
    EXPECT_EQ(input.text(), "AXYDE");
    input.maxChars(0);
    input.restrict("");
    input.text("1 Bxy");

    input.editable(false);
    type("Q");
    key(Keyboard::BACKSPACE);
    EXPECT_EQ(input.text(), "1 Bxy");
}

TEST_F(StageTextTest, EnterIsKeyCode13OnKeyUp) {
    input.assignFocus();
    type("ACE");
    key(Keyboard::ENTER);
    EXPECT_EQ(count("keyDown:13"), 1);
    EXPECT_EQ(count("keyUp:13"), 1);
    EXPECT_EQ(input.text(), "ACE");  // one line: Enter adds nothing
}

TEST_F(StageTextTest, KeysHeldBeforeTheFocusCameTypeNothing) {
    // A key's press (or repeat) as the keyboard sends it: the key, then its text.
    const auto press = [&](uint32_t code, const std::string& text) {
        NativeEvent down;
        down.type = NativeEventType::KEY_DOWN;
        down.keyCode = code;
        native.post(down);
        if (!text.empty()) {
            NativeEvent typed;
            typed.type = NativeEventType::TEXT_INPUT;
            typed.text = text;
            native.post(typed);
        }
        native.pumpEvents();
    };
    const auto release = [&](uint32_t code) {
        NativeEvent up;
        up.type = NativeEventType::KEY_UP;
        up.keyCode = code;
        native.post(up);
        native.pumpEvents();
    };
    // Steering and Enter held down while the input opens.
    press('D', "");
    press(Keyboard::ENTER, "");
    input.assignFocus();
    for (int i = 0; i < 5; ++i) press('D', "d");  // the held key repeats
    release(Keyboard::ENTER);
    EXPECT_EQ(input.text(), "");
    EXPECT_EQ(count("keyDown:68"), 0);
    EXPECT_EQ(count("keyUp:13"), 0) << "the release of an earlier Enter answers nothing";

    // Keys pressed now are typed, while the held one goes on repeating.
    press('A', "a");
    press('D', "d");
    release('A');
    press(Keyboard::BACKSPACE, "");
    press('N', "n");
    EXPECT_EQ(input.text(), "n");
    EXPECT_EQ(count("keyDown:65"), 1);
    // Released and pressed again, the steering key types too; text that
    // comes without a key (composed, scripted) is taken as well.
    release('D');
    press('D', "d");
    type("y");
    EXPECT_EQ(input.text(), "ndy");

    // The focus taken again while nothing is held: every key counts.
    release('D');
    input.dispose();
    StageText fresh;
    fresh.stage(&native);
    fresh.assignFocus();
    press('D', "d");
    EXPECT_EQ(fresh.text(), "d");
}

TEST_F(StageTextTest, ListenerMayDisposeTheInputDuringItsEvent) {
    auto* doomed = new StageText();
    doomed->stage(&native);
    int heard = 0;
    doomed->addEventListener("keyDown", platform::Function([&] {
                                 ++heard;
                                 delete doomed;
                             }));
    doomed->addEventListener("keyDown", platform::Function([&] { ++heard; }));
    doomed->assignFocus();
    key(Keyboard::BACKSPACE);
    EXPECT_EQ(heard, 1);
    type("after");  // nobody listens any more
}

TEST_F(StageTextTest, DrawsItsViewportAndABlinkingCaret) {
    EXPECT_THROW(
        {
            platform::BitmapData bitmap(10, 10);
            input.drawViewPortToBitmapData(bitmap);
        },
        platform::IllegalOperationError);
    // A viewport that is no number of pixels is none.
    input.viewPort({std::nan(""), 20, HUGE_VAL, std::nan("")});
    EXPECT_EQ(input.viewPort().x, 0);
    EXPECT_EQ(input.viewPort().width, 0);
    EXPECT_THROW(
        {
            platform::BitmapData bitmap(10, 10);
            input.drawViewPortToBitmapData(bitmap);
        },
        platform::IllegalOperationError);
    input.viewPort({10, 20, 120, 30});
    platform::BitmapData wrong(100, 30);
    EXPECT_THROW(input.drawViewPortToBitmapData(wrong), platform::ArgumentError);

    input.fontSize(20);
    input.color(0x0000FF);
    input.text("MMMM");
    platform::BitmapData picture(120, 30, true, 0xFFFFFFFF);
    input.drawViewPortToBitmapData(picture);
    int blue = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            if (picture.getPixel32(x, y) == 0xFF0000FF) ++blue;
    EXPECT_GT(blue, 40);

    // The caret shows with the focus and blinks; typing restarts the blink.
    EXPECT_FALSE(input.caretShown());
    input.assignFocus();
    EXPECT_TRUE(input.caretShown());
    platform::Clock::advance(StageText::CARET_BLINK_MILLISECONDS + 1);
    EXPECT_FALSE(input.caretShown());
    const auto before = input.revision();
    type("M");
    EXPECT_GT(input.revision(), before);
    EXPECT_TRUE(input.caretShown());

    // Long text scrolls so that the caret at its end stays in view.
    input.text(std::string(40, 'M'));
    platform::BitmapData live(120, 30, true, 0);
    input.drawLive(live);
    int caretColumn = -1;
    for (int x = 119; x >= 0 && caretColumn < 0; --x)
        if (live.getPixel32(x, 15) == 0xFF0000FF) caretColumn = x;
    EXPECT_GE(caretColumn, 100);
}

// Rows of the picture with ink of a colour (RGB).
std::vector<int> inkRows(const platform::BitmapData& picture, uint32_t argb) {
    std::vector<int> rows;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.getPixel32(x, y) & 0xFFFFFF) == argb &&
                picture.getPixel32(x, y) >> 24 > 0) {
                rows.push_back(y);
                break;
            }
    return rows;
}

TEST_F(StageTextTest, MultiLineInputEditsLines) {
    StageText lines({true});
    EXPECT_TRUE(lines.multiline());
    lines.stage(&native);
    lines.fontFamily("Courier");  // equal advances: columns line up
    lines.fontSize(16);
    lines.viewPort({0, 0, 400, 200});
    lines.assignFocus();
    type("abc");
    key(Keyboard::ENTER);
    type("xy");
    key(Keyboard::ENTER);
    type("long line");
    EXPECT_EQ(lines.text(), "abc\nxy\nlong line");

    // Up and Down keep the column where the line is long enough.
    const std::pair<uint32_t, int32_t> moves[] = {
        {Keyboard::UP, 6},    // end of "xy"
        {Keyboard::UP, 2},    // "ab|c"
        {Keyboard::UP, 0},    // above the first line: its start
        {Keyboard::DOWN, 4},  // "|xy"
        {Keyboard::END, 6},  {Keyboard::HOME, 4}, {Keyboard::DOWN, 7},  {Keyboard::RIGHT, 8},
        {Keyboard::UP, 5},   {Keyboard::DOWN, 8}, {Keyboard::DOWN, 16},  // below the last: its end
    };
    for (const auto& [code, expected] : moves) {
        key(code);
        EXPECT_EQ(lines.selectionActiveIndex(), expected) << code;
    }
    // Enter replaces a selection and counts against maxChars.
    lines.selectRange(3, 4);
    key(Keyboard::BACKSPACE);
    EXPECT_EQ(lines.text(), "abcxy\nlong line");
    lines.maxChars(16);
    key(Keyboard::ENTER);
    key(Keyboard::ENTER);
    EXPECT_EQ(lines.text(), "abc\nxy\nlong line");

    // Three lines drawn one under the other, each as tall as the font.
    lines.color(0xFF0000);
    platform::BitmapData picture(400, 200, true, 0);
    lines.drawViewPortToBitmapData(picture);
    const std::vector<int> rows = inkRows(picture, 0xFF0000);
    ASSERT_FALSE(rows.empty());
    int bands = 1;
    for (std::size_t i = 1; i < rows.size(); ++i) bands += rows[i] > rows[i - 1] + 1;
    EXPECT_EQ(bands, 3);
    EXPECT_GT(rows.back() - rows.front(), 2 * 16);
}

TEST_F(StageTextTest, MultiLineInputWrapsAtItsWidthAndScrollsToTheCaret) {
    StageText lines({true});
    lines.stage(&native);
    lines.fontSize(16);
    lines.color(0x0000FF);
    lines.viewPort({0, 0, 80, 40});  // two lines of 16 pixels
    lines.text("one two three four five six");
    lines.assignFocus();
    platform::BitmapData live(80, 40, true, 0);
    lines.drawLive(live);
    // The caret at the end of the last wrapped line is in view, low.
    const std::vector<int> rows = inkRows(live, 0x0000FF);
    ASSERT_FALSE(rows.empty());
    EXPECT_GT(rows.back(), 20);

    // Home and End keep to the wrapped line; Up moves onto the line above.
    key(Keyboard::HOME);
    const int32_t lastLineStart = lines.selectionActiveIndex();
    EXPECT_GT(lastLineStart, 0);
    EXPECT_EQ(lines.text().substr(static_cast<std::size_t>(lastLineStart)).find(' '),
              std::string::npos);
    key(Keyboard::UP);
    EXPECT_LT(lines.selectionActiveIndex(), lastLineStart);
    key(Keyboard::END);
    EXPECT_EQ(lines.selectionActiveIndex(), lastLineStart - 1);  // before the wrapping space
}

class StageTextClipboardTest : public testsupport::GlStageTest {};

TEST_F(StageTextClipboardTest, CtrlVPastesOneLineOrKeepsTheLines) {
    ASSERT_EQ(SDL_SetClipboardText("two\nlines"), 0) << SDL_GetError();
    StageText input;
    input.stage(&mStage);
    input.maxChars(8);
    input.assignFocus();
    NativeEvent paste;
    paste.type = NativeEventType::KEY_DOWN;
    paste.keyCode = 'V';
    paste.ctrlKey = true;
    mStage.post(paste);
    NativeEvent release = paste;
    release.type = NativeEventType::KEY_UP;
    mStage.post(release);
    mStage.pumpEvents();
    EXPECT_EQ(input.text(), "two line");

    ASSERT_EQ(SDL_SetClipboardText("two\r\nlines\tand\rmore"), 0) << SDL_GetError();
    StageText lines({true});
    lines.stage(&mStage);
    lines.assignFocus();
    mStage.post(paste);
    mStage.pumpEvents();
    EXPECT_EQ(lines.text(), "two\nlines and\nmore");
}

TEST_F(StageTextClipboardTest, CopyCutAndPasteKeepToTheSelectionAndMaxChars) {
    // The clipboard holds "old" at the start of every case; the text is set
    // before maxChars, which does not cut it.
    struct Case {
        const char* name;
        bool multiline;
        bool password;
        bool editable;
        int32_t maxChars;
        const char* text;
        int32_t anchor, active;
        const char* keys;
        const char* wantText;
        const char* wantClipboard;
        int changes;
    };
    const Case cases[] = {
        {"copy", false, false, true, 0, "HELLO", 1, 4, "C-C", "HELLO", "ELL", 0},
        {"copy backwards", false, false, true, 0, "HELLO", 4, 1, "C-C", "HELLO", "ELL", 0},
        {"cut", false, false, true, 0, "HELLO", 4, 1, "C-X", "HO", "ELL", 1},
        {"shift and cut", false, false, true, 0, "HELLO", 5, 5, "S-Left S-Left C-X", "HEL", "LO",
         1},
        {"nothing selected", false, false, true, 0, "HELLO", 2, 2, "C-C C-X", "HELLO", "old", 0},
        {"all, cut, paste twice", false, false, true, 8, "HELLO", 5, 5, "C-A C-X C-V C-V",
         "HELLOHEL", "HELLO", 3},
        {"paste over a selection", false, false, true, 4, "HELLO", 1, 4, "C-V", "HolO", "old", 1},
        {"a password copies nothing", false, true, true, 0, "HELLO", 0, 5, "C-C C-X", "HELLO",
         "old", 0},
        {"a password takes a paste", false, true, true, 0, "HELLO", 0, 5, "C-V", "old", "old", 1},
        {"read-only copies", false, false, false, 0, "HELLO", 1, 4, "C-C", "HELLO", "ELL", 0},
        {"read-only does not cut", false, false, false, 0, "HELLO", 1, 4, "C-X", "HELLO", "old", 0},
        {"lines", true, false, true, 0, "ab\ncd", 1, 4, "C-X", "ad", "b\nc", 1},
        {"lines, all", true, false, true, 0, "ab\ncd", 0, 0, "C-A C-C", "ab\ncd", "ab\ncd", 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SDL_SetClipboardText("old"), 0) << SDL_GetError();
        StageText input({c.multiline});
        input.stage(&mStage);
        input.text(c.text);
        input.maxChars(c.maxChars);
        input.displayAsPassword(c.password);
        input.editable(c.editable);
        input.selectRange(c.anchor, c.active);
        input.assignFocus();
        int changes = 0;
        input.addEventListener("change", platform::Function([&] { ++changes; }));
        pressKeys(mStage, c.keys);
        EXPECT_EQ(input.text(), c.wantText) << c.name;
        EXPECT_EQ(platform::NativeStage::clipboardText(), c.wantClipboard) << c.name;
        EXPECT_EQ(changes, c.changes) << c.name;
        EXPECT_LE(std::max(input.selectionAnchorIndex(), input.selectionActiveIndex()),
                  static_cast<int32_t>(input.text().size()))
            << c.name;
    }
}

}  // namespace
