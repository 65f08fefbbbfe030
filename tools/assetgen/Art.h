#pragma once

#include <cairo.h>

#include <cstdint>

namespace assetgen {

enum class ShipLook { Normal, Red, Hit, Black };

// The ship in a 36 x 26 box, nozzle at the bottom centre; `squash` lowers the body
// onto bent legs (0..1) for the touchdown frames.
void drawShip(cairo_t* cr, ShipLook look, double squash);
// One of the twenty relics, centred in a size x size box.
void drawRelic(cairo_t* cr, int id, double size);
// A bevelled button face; `pressed` darkens and sinks it.
void drawButton(cairo_t* cr, double w, double h, uint32_t base, bool pressed, double radius = 6);
// A thruster flame pointing down from (cx, top), `length` long.
void drawFlame(cairo_t* cr, double cx, double top, double width, double length, double heat);

}  // namespace assetgen
