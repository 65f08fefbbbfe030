/*
 * Declares a keyboard event that never bubbles. It stores the key code as its data and carries the
 * character code, key location and modifier flags as fields.
 */
#pragma once

#include <cstdint>

#include "engine/scene/events/Event.h"

namespace engine::events {

// A key press or release. Never bubbles; its data is the key code.
class KeyboardEvent : public Event {
public:
    static constexpr const char* KEY_UP = "keyUp";
    static constexpr const char* KEY_DOWN = "keyDown";

    // The parameters put ctrlKey before altKey, unlike the members, so positional callers must
    // pass control first.
    explicit KeyboardEvent(std::string_view type, uint32_t charCode = 0, uint32_t keyCode = 0,
                           uint32_t keyLocation = 0, bool ctrlKey = false, bool altKey = false,
                           bool shiftKey = false)
        : Event(type, false, keyCode),
          mCharCode(charCode),
          mKeyCode(keyCode),
          mKeyLocation(keyLocation),
          mAltKey(altKey),
          mCtrlKey(ctrlKey),
          mShiftKey(shiftKey) {}

    // Only sets a flag for receivers to check; it does not stop propagation.
    void preventDefault() { mIsDefaultPrevented = true; }
    bool isDefaultPrevented() const { return mIsDefaultPrevented; }
    uint32_t charCode() const { return mCharCode; }
    uint32_t keyCode() const { return mKeyCode; }
    uint32_t keyLocation() const { return mKeyLocation; }
    bool altKey() const { return mAltKey; }
    bool ctrlKey() const { return mCtrlKey; }
    bool shiftKey() const { return mShiftKey; }

private:
    uint32_t mCharCode;
    uint32_t mKeyCode;
    uint32_t mKeyLocation;
    bool mAltKey;
    bool mCtrlKey;
    bool mShiftKey;
    bool mIsDefaultPrevented = false;
};

}  // namespace engine::events
