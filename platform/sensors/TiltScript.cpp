/*
 * Returns scripted tilts in order, then repeats the last; counts every call.
 */
#include "platform/sensors/TiltScript.h"

namespace platform {

double TiltScript::next() {
    const std::size_t given = mGiven++;
    if (mTilts.empty()) return 0.0;
    return mTilts[given < mTilts.size() ? given : mTilts.size() - 1];
}

}  // namespace platform
