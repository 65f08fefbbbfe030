#pragma once

namespace kel::utils {
class BoundingBox;
}

namespace delvaroon {

// What the player ship uses of a landing pad: the two boxes it collides
// with, whether the pad still holds fuel, and the two changes a landing
// makes. The landing pad entity implements it.
class FuelPad {
public:
    virtual ~FuelPad() = default;

    // The landing surface and the pad's body.
    virtual kel::utils::BoundingBox& topBoundingBox() = 0;
    virtual kel::utils::BoundingBox& baseBoundingBox() = 0;
    virtual bool hasFuel() const = 0;
    // Marks the pad as used up once the ship has refuelled from it.
    virtual void setFuelEmpty() = 0;
    // Hides the guiding arrows once the ship has landed.
    virtual void hideArrows() = 0;
};

}  // namespace delvaroon
