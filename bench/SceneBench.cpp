// Per-object costs of the scene tree's per-frame paths: transforming and
// hit-testing a tree of 10,000 display objects, advancing 10,000 tweens in
// one juggler, and sending "enterFrame" to 10,000 listening objects. Read
// the "per object" rates, not absolute times.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/scene/animation/Juggler.h"
#include "engine/scene/display/DisplayObjectContainer.h"
#include "engine/scene/display/Stage.h"
#include "engine/scene/events/Event.h"
#include "engine/scene/utils/MatrixUtil.h"

namespace {

using engine::display::DisplayObject;
using engine::display::DisplayObjectContainer;
using engine::geom::Matrix;
using engine::geom::Point;
using engine::geom::Rectangle;

constexpr int kObjects = 10000;

class Leaf : public DisplayObject {
public:
    using DisplayObject::getBounds;
    Rectangle* getBounds(DisplayObject* targetSpace, Rectangle* result) override {
        getTransformationMatrix(targetSpace, &sMatrix);
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, {8.0, 0.0}, {0.0, 8.0}, {8.0, 8.0}}) {
            engine::utils::MatrixUtil::transformCoords(sMatrix, x, y, &sPoint);
            minX = std::min(minX, sPoint.x);
            maxX = std::max(maxX, sPoint.x);
            minY = std::min(minY, sPoint.y);
            maxY = std::max(maxY, sPoint.y);
        }
        result->setTo(minX, minY, maxX - minX, maxY - minY);
        return result;
    }

private:
    static inline Matrix sMatrix;
    static inline Point sPoint;
};

class Group : public DisplayObjectContainer {};

// 100 groups of 100 leaves under one root: 10,000 leaves.
struct Tree {
    std::shared_ptr<Group> root = std::make_shared<Group>();
    std::vector<std::shared_ptr<DisplayObject>> all;

    Tree() {
        for (int g = 0; g < 100; ++g) {
            auto group = std::make_shared<Group>();
            group->x(g * 10.0);
            root->addChild(group);
            for (int i = 0; i < kObjects / 100; ++i) {
                auto leaf = std::make_shared<Leaf>();
                leaf->x(i * 3.0);
                leaf->y(g * 2.0);
                group->addChild(leaf);
                all.push_back(leaf);
            }
        }
    }
};

// Every object moves and rotates, then its matrix is rebuilt: the frame's
// transform cost when everything animates.
void BM_TransformTree(benchmark::State& state) {
    Tree tree;
    double angle = 0.0;
    for (auto _ : state) {
        angle += 0.01;
        for (auto& object : tree.all) {
            object->rotation(angle);
            object->x(object->x() + 0.5);
            benchmark::DoNotOptimize(&object->transformationMatrix());
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetLabel("items/s = objects transformed");
}
BENCHMARK(BM_TransformTree);

// A touch hit test against the whole tree, missing everything: every object
// is tested once, front to back.
void BM_HitTestTree(benchmark::State& state) {
    Tree tree;
    const Point outside(-50.0, -50.0);
    for (auto _ : state) benchmark::DoNotOptimize(tree.root->hitTest(outside, true));
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetLabel("items/s = objects hit-tested");
}
BENCHMARK(BM_HitTestTree);

// One juggler advancing 10,000 endless tweens of two properties each.
void BM_AdvanceTweens(benchmark::State& state) {
    Tree tree;
    engine::animation::Juggler juggler;
    for (auto& object : tree.all) {
        auto tween = std::make_shared<engine::animation::Tween>(object, 1.0, "easeInOut");
        tween->animate("alpha", 0.0);
        tween->animate("scaleX", 2.0);
        tween->repeatCount(0);
        tween->reverse(true);
        juggler.add(tween);
    }
    for (auto _ : state) juggler.advanceTime(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetLabel("items/s = tweens advanced");
}
BENCHMARK(BM_AdvanceTweens);

// The stage sends "enterFrame" to 10,000 objects, each with a listener
// that declares the event and moves its object: the dispatch through the
// listeners' function objects.
void BM_EnterFrameDispatch(benchmark::State& state) {
    Tree tree;
    engine::display::Stage stage(640, 480);
    stage.addChild(tree.root);
    for (auto& object : tree.all) {
        DisplayObject* self = object.get();
        object->addEventListener(engine::events::Event::ENTER_FRAME,
                                 [self](engine::events::Event* event) {
                                     self->x(self->x() + event->data().has_value());
                                 });
    }
    for (auto _ : state) stage.advanceTime(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetLabel("items/s = listeners called");
}
BENCHMARK(BM_EnterFrameDispatch);

}  // namespace
