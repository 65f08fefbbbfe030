/*
 * Shared fixtures for the scene tests. Box is a leaf display object whose bounds come from
 * transforming its four corners, and it counts its dispose calls. Group is an empty concrete
 * container. box() and group() build named shared instances, which tests combine into small trees.
 * Props is a non-display tween target whose numeric properties live in a name-keyed map, so tween
 * tests can read the values they write.
 */
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "engine/scene/display/DisplayObjectContainer.h"
#include "engine/scene/utils/MatrixUtil.h"
#include "platform/NamedProperties.h"

namespace scenetest {

using engine::display::DisplayObject;
using engine::display::DisplayObjectContainer;
using engine::geom::Matrix;
using engine::geom::Point;
using engine::geom::Rectangle;

// A leaf with a w × h rectangle at its origin, as a quad would have.
class Box : public DisplayObject {
public:
    Box(double w = 10.0, double h = 10.0) : mW(w), mH(h) {}
    using DisplayObject::getBounds;
    // Maps each corner into targetSpace and keeps the extremes, so rotation or negative scale
    // still gives an axis-aligned rectangle; e.g. a 10 × 10 box scaled by -1 on x has corners at x
    // 0 and -10, giving minX -10 and width 10.
    Rectangle* getBounds(DisplayObject* targetSpace, Rectangle* result) override {
        const Matrix m = getTransformationMatrix(targetSpace);
        // The ±1e300 seeds are replaced on the first corner, since every pass updates all four
        // extremes.
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (const auto& [px, py] : {std::pair{0.0, 0.0}, {mW, 0.0}, {0.0, mH}, {mW, mH}}) {
            const Point p = engine::utils::MatrixUtil::transformCoords(m, px, py);
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        result->setTo(minX, minY, maxX - minX, maxY - minY);
        return result;
    }
    // Counts calls so a test can see whether, and how often, a container disposed this child.
    int disposed = 0;
    void dispose() override {
        ++disposed;
        DisplayObject::dispose();
    }

private:
    double mW, mH;
};

// The plainest concrete container.
class Group : public DisplayObjectContainer {};

inline std::shared_ptr<Box> box(double w = 10.0, double h = 10.0, const std::string& name = "") {
    auto b = std::make_shared<Box>(w, h);
    b->name(name);
    return b;
}

inline std::shared_ptr<Group> group(const std::string& name = "") {
    auto g = std::make_shared<Group>();
    g->name(name);
    return g;
}

// A tween target that is not a display object: numeric properties by name.
class Props : public platform::NamedProperties {
public:
    // std::less<> lets find and contains take a string_view without building a std::string; the
    // setter only updates existing keys and never adds one, and unknown names go to
    // throwUnknownProperty.
    std::map<std::string, double, std::less<>> values;
    bool hasProperty(std::string_view name) const override { return values.contains(name); }
    double getProperty(std::string_view name) const override {
        auto it = values.find(name);
        if (it == values.end()) platform::throwUnknownProperty(name);
        return it->second;
    }
    void setProperty(std::string_view name, double value) override {
        auto it = values.find(name);
        if (it == values.end()) platform::throwUnknownProperty(name);
        it->second = value;
    }
};

}  // namespace scenetest
