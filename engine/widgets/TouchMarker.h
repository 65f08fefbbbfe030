#pragma once

#include <memory>

#include "engine/scene/display/Sprite.h"
#include "engine/scene/geom/Point.h"

namespace engine::textures {
class Texture;
}
namespace engine::display {
class Image;
}

namespace engine::events {

// Shows the two pointers of simulated multitouch: the real one at the mouse
// (child 0) and the mock one mirrored through a centre (child 1). Owns its
// texture.
class TouchMarker : public display::Sprite {
public:
    TouchMarker();

    void dispose() override;
    // With `withCenter` the centre moves along with the real pointer, so both
    // pointers move in parallel.
    void moveMarker(double x, double y, bool withCenter = false);
    void moveCenter(double x, double y);

    display::Image* realMarker() const;
    display::Image* mockMarker() const;
    double realX() const;
    double realY() const;
    double mockX() const;
    double mockY() const;

private:
    static std::shared_ptr<textures::Texture> createTexture();

    geom::Point mCenter;
    std::shared_ptr<textures::Texture> mTexture;
};

}  // namespace engine::events
