/*
 * Turns a text script of timed inputs into NativeEvents and feeds them to a NativeStage frame by
 * frame. parse splits each line into words, checks the frame number and the action's arguments,
 * appends one Entry per input (two for a "key" tap), and finally stable-sorts the entries by
 * frame. load reads a file whole and hands its text to parse. postDue walks the sorted entries
 * with the mNext cursor, so each entry is posted once, and a call with an earlier frame than a
 * previous call posts nothing new.
 */
#include "platform/InputScript.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/Numbers.h"

namespace platform {

namespace {

// One row of the name table: the runtime key code and the character code; charCode is 0 for every
// row except space and enter.
struct NamedKey {
    const char* name;
    uint32_t keyCode;
    uint32_t charCode;
};

constexpr NamedKey kNamedKeys[] = {
    {"space", Keyboard::SPACE, 32},  {"enter", Keyboard::ENTER, 13},
    {"escape", Keyboard::ESCAPE, 0}, {"backspace", Keyboard::BACKSPACE, 0},
    {"tab", Keyboard::TAB, 0},       {"left", Keyboard::LEFT, 0},
    {"right", Keyboard::RIGHT, 0},   {"up", Keyboard::UP, 0},
    {"down", Keyboard::DOWN, 0},     {"back", Keyboard::BACK, 0},
    {"menu", Keyboard::MENU, 0},     {"delete", Keyboard::DELETE, 0},
};

// A key as a desktop keyboard reports it: by name, a single letter or digit,
// or a key code.
bool readKey(const std::string& word, NativeEvent& event) {
    // Lower-cased first, so names and letters match in any case: "SPACE" and "Space" both find the
    // space row, and "A" reads as "a".
    std::string lower;
    for (char c : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& key : kNamedKeys) {
        if (lower == key.name) {
            event.keyCode = key.keyCode;
            event.charCode = key.charCode;
            return true;
        }
    }
    // A lone letter or digit: keyCode is the upper-case letter or the digit itself, charCode the
    // lower-case character, so "A" and "a" both give keyCode 'A' and charCode 'a', and "7" gives
    // '7' for both. Single digits therefore never reach the number parse below.
    if (lower.size() == 1 && std::isalnum(static_cast<unsigned char>(lower[0]))) {
        const char c = lower[0];
        event.keyCode = static_cast<uint32_t>(std::isalpha(static_cast<unsigned char>(c))
                                                  ? std::toupper(static_cast<unsigned char>(c))
                                                  : c);
        event.charCode = static_cast<uint32_t>(c);
        return true;
    }
    // Anything else must be a whole code that exactUint32 accepts and is not 0, e.g. "65" sets
    // keyCode 65, while charCode keeps whatever the event already held.
    const auto code = exactUint32(parseNumber(word));
    if (!code || *code == 0) return false;
    event.keyCode = *code;
    return true;
}

// Only finite values pass, so NaN and infinities fail the line.
bool readNumber(const std::string& word, double& out) {
    out = parseNumber(word);
    return std::isfinite(out);
}

}  // namespace

// lastFrame keeps frames from going backwards, buttonDown carries the mouse button across
// down/move/up lines, and fingersDown lists the script's fingers that are currently down, so
// finger lines are checked in the order written.
std::optional<InputScript> InputScript::parse(const std::string& text, std::string& error) {
    InputScript script;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    int lastFrame = 0;
    bool buttonDown = false;
    std::vector<int32_t> fingersDown;
    // fail writes "line N: what" into error and returns nullopt, so each check below can return
    // its result directly.
    const auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        return std::nullopt;
    };
    while (std::getline(lines, line)) {
        ++lineNumber;
        // Everything from the first '#' on is dropped, so a comment may also follow an input on
        // the same line.
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;) words.push_back(word);
        if (words.empty()) continue;

        // The frame must be a whole number accepted by exactInt32 and at least 0; several lines
        // may share a frame.
        const auto frame = exactInt32(parseNumber(words[0]));
        if (!frame || *frame < 0)
            return fail("a line starts with its frame number (a whole number >= 0), not \"" +
                        words[0] + "\"");
        if (*frame < lastFrame)
            return fail("frame " + words[0] + " comes before frame " + std::to_string(lastFrame) +
                        " of an earlier line");
        lastFrame = *frame;
        if (words.size() < 2) return fail("frame " + words[0] + " names no input");

        const std::string& action = words[1];
        const std::size_t arguments = words.size() - 2;
        // expect demands an exact count, so extra words fail as well; it only writes the message,
        // and the caller still returns nullopt.
        const auto expect = [&](std::size_t count, const char* form) {
            if (arguments == count) return true;
            error = "line " + std::to_string(lineNumber) + ": \"" + action + "\" takes " + form;
            return false;
        };
        Entry entry;
        entry.frame = *frame;
        NativeEvent& event = entry.event;
        if (action == "down" || action == "move" || action == "up") {
            if (!expect(2, "the stage pixels x y")) return std::nullopt;
            if (!readNumber(words[2], event.stageX) || !readNumber(words[3], event.stageY))
                return fail("\"" + action + "\" needs numbers for x and y, not \"" + words[2] +
                            " " + words[3] + "\"");
            // The button state lasts across lines: a "move" reports the button as the last down or
            // up left it, and a move before any down reports it up.
            if (action == "down") buttonDown = true;
            if (action == "up") buttonDown = false;
            event.type = action == "down"   ? NativeEventType::MOUSE_DOWN
                         : action == "move" ? NativeEventType::MOUSE_MOVE
                                            : NativeEventType::MOUSE_UP;
            event.buttonDown = buttonDown;
            script.mEntries.push_back(entry);
        } else if (action == "key" || action == "keydown" || action == "keyup") {
            if (!expect(1, "one key (a name such as space or left, a letter, or a key code)"))
                return std::nullopt;
            if (!readKey(words[2], event)) return fail("unknown key \"" + words[2] + "\"");
            event.type = action == "keyup" ? NativeEventType::KEY_UP : NativeEventType::KEY_DOWN;
            script.mEntries.push_back(entry);
            if (action == "key") {
                // Released on the next frame, as a tap of the key would be.
                Entry release = entry;
                // The release copies keyCode and charCode and changes only the frame and type,
                // e.g. "200 key space" adds KEY_DOWN at 200 and KEY_UP at 201.
                release.frame = entry.frame + 1;
                release.event.type = NativeEventType::KEY_UP;
                script.mEntries.push_back(release);
            }
        } else if (action == "finger") {
            if (arguments != 4 && arguments != 5) {
                return fail(
                    "\"finger\" takes down, move or up, the finger's number and the stage "
                    "pixels x y, and may add a pressure from 0 to 1");
            }
            const std::string& phase = words[2];
            if (phase != "down" && phase != "move" && phase != "up")
                return fail("a finger goes down, moves or goes up, not \"" + phase + "\"");
            const auto number = exactInt32(parseNumber(words[3]));
            if (!number || *number < 0)
                return fail("a finger's number is a whole number >= 0, not \"" + words[3] + "\"");
            if (!readNumber(words[4], event.stageX) || !readNumber(words[5], event.stageY))
                return fail("\"finger\" needs numbers for x and y, not \"" + words[4] + " " +
                            words[5] + "\"");
            // Without the optional word the event keeps its default pressure.
            if (arguments == 5 &&
                (!readNumber(words[6], event.pressure) || event.pressure < 0 || event.pressure > 1))
                return fail("a finger's pressure is a number from 0 to 1, not \"" + words[6] +
                            "\"");
            // Down, move and up must pair per number: "down" needs the number not down, "move" and
            // "up" need it down, and "up" frees it to go down again. "finger up 2" before any
            // "finger down 2" fails with "finger 2 is not down".
            const auto down = std::find(fingersDown.begin(), fingersDown.end(), *number);
            if (phase == "down" && down != fingersDown.end())
                return fail("finger " + words[3] + " is down already");
            if (phase != "down" && down == fingersDown.end())
                return fail("finger " + words[3] + " is not down");
            if (phase == "down") fingersDown.push_back(*number);
            if (phase == "up") fingersDown.erase(down);
            event.type = phase == "down"   ? NativeEventType::TOUCH_BEGIN
                         : phase == "move" ? NativeEventType::TOUCH_MOVE
                                           : NativeEventType::TOUCH_END;
            // postDue hands this number to postFinger, which assigns the stage's own touch point
            // ID.
            event.touchPointID = *number;
            script.mEntries.push_back(entry);
        } else if (action == "tilt") {
            if (!expect(1, "one sideways tilt from -1 to 1")) return std::nullopt;
            if (!readNumber(words[2], event.tilt) || event.tilt < -1 || event.tilt > 1)
                return fail("\"tilt\" needs a number from -1 to 1, not \"" + words[2] + "\"");
            event.type = NativeEventType::TILT;
            script.mEntries.push_back(entry);
        } else if (action == "text") {
            // The rest of the line as typed; spaces between words are kept as one.
            if (arguments == 0) return fail("\"text\" takes the characters typed");
            for (std::size_t i = 2; i < words.size(); ++i)
                event.text += (i > 2 ? " " : "") + words[i];
            event.type = NativeEventType::TEXT_INPUT;
            script.mEntries.push_back(entry);
        } else if (action == "activate" || action == "deactivate") {
            if (!expect(0, "nothing")) return std::nullopt;
            event.type =
                action == "activate" ? NativeEventType::ACTIVATE : NativeEventType::DEACTIVATE;
            script.mEntries.push_back(entry);
        } else {
            return fail("unknown input \"" + action +
                        "\" (down, move, up, finger, key, keydown, keyup, text, tilt, activate, "
                        "deactivate)");
        }
    }
    // A tap's release may land after a later line of the same frame.
    std::stable_sort(script.mEntries.begin(), script.mEntries.end(),
                     [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
    // The entries are now in frame order, with the written order kept within a frame: "200 key
    // space" followed by "200 keydown left" ends as space down and left down at 200, then space up
    // at 201.
    return script;
}

std::optional<InputScript> InputScript::load(const std::filesystem::path& path,
                                             std::string& error) {
    // Binary mode keeps the '\r' of CRLF lines, but the word split treats it as whitespace, so
    // such files parse the same.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the input script " + path.string();
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto script = parse(text.str(), error);
    if (!script) error = path.string() + ", " + error;
    return script;
}

// Entries are sorted by frame, so the loop stops at the first one still in the future. Skipped
// frames catch up: postDue(5) right after postDue(2) posts every entry of frames 3 to 5.
void InputScript::postDue(int frame, NativeStage& stage) {
    while (mNext < mEntries.size() && mEntries[mNext].frame <= frame) {
        const NativeEvent& event = mEntries[mNext++].event;
        // Fingers take the touch screen's road: ids, the primary finger, its mouse.
        if (event.type == NativeEventType::TOUCH_BEGIN ||
            event.type == NativeEventType::TOUCH_MOVE || event.type == NativeEventType::TOUCH_END)
            stage.postFinger(event);
        else
            stage.post(event);
    }
}

}  // namespace platform
