#pragma once

#include <memory>

#include "platform/display/NativeDisplayObject.h"

namespace ui::components {

// The bar that grows across the loading image while the assets load. It is
// shown before the engine can draw, so it lives on the platform's own
// display list.
class ProgressBar : public platform::NativeSprite {
public:
    ProgressBar(int width, int height);

    // The shown fraction, held to 0..1; the bar grows from its left edge.
    double ratio() const { return mBar->scaleX; }
    void ratio(double value);

private:
    void init(int width, int height);

    std::shared_ptr<platform::NativeShape> mBar;
};

}  // namespace ui::components
