#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/NativeStage.h"

namespace platform {

// A player's input written down for headless runs: each line names the frame
// (counted from 0) on which an input reaches the stage's queue.
//
//     # comments and blank lines are ignored
//     120 down 160 300     mouse button pressed at stage pixels (x y)
//     121 move 170 300     mouse moved (the button as the last down/up left it)
//     180 up 170 300       mouse button released
//     190 finger down 1 80 90 0.5   finger 1 touches at stage pixels (x y),
//                          optionally with a pressure of 0..1 (1 when left out);
//                          then "finger move 1 x y", "finger up 1 x y"
//     200 key space        key pressed on this frame and released on the next
//     200 keydown left     key held ...
//     260 keyup left       ... and released; keys by name or by key code
//     210 text Ann Lee     characters typed (words joined by one space)
//     300 tilt -0.5        the tilt sensor reads a sideways tilt of -1..1
//     400 deactivate       the application loses focus (activate: regains it)
//
// Frame numbers never go backwards. Inputs of one frame are posted in the
// order they are written, before that frame's input is read.
class InputScript {
public:
    struct Entry {
        int frame = 0;
        NativeEvent event;
    };

    // Reads a script; on a bad line answers nullopt and fills `error` with
    // the line's number and what is wrong with it.
    static std::optional<InputScript> parse(const std::string& text, std::string& error);
    static std::optional<InputScript> load(const std::filesystem::path& path, std::string& error);

    // Posts every input due on or before `frame` that has not been posted.
    void postDue(int frame, NativeStage& stage);

    const std::vector<Entry>& entries() const { return mEntries; }
    bool finished() const { return mNext == mEntries.size(); }

private:
    std::vector<Entry> mEntries;
    std::size_t mNext = 0;
};

}  // namespace platform
