/*
 * A platform shape filled with a solid rectangle whose horizontal scale shows the progress; it
 * starts at 0, and ratio() clamps values, so 1.4 becomes 1.
 */
#include "components/ProgressBar.h"

#include <algorithm>

namespace ui::components {

ProgressBar::ProgressBar(int width, int height) {
    init(width, height);
}

void ProgressBar::init(int width, int height) {
    mBar = std::make_shared<platform::NativeShape>();
    mBar->fillRect(0, 0, width, height, 0x66646D, 1.0);
    mBar->scaleX = 0.0;
    addChild(mBar);
}

void ProgressBar::ratio(double value) {
    mBar->scaleX = std::max(0.0, std::min(1.0, value));
}

}  // namespace ui::components
