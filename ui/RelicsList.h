#pragma once

#include <memory>
#include <vector>

#include "engine/scene/display/Sprite.h"

namespace delvaroon {
class Relic;
class RelicsManager;
}  // namespace delvaroon
namespace engine::display {
class Image;
class Quad;
class QuadBatch;
}  // namespace engine::display
namespace engine::text {
class TextField;
}
namespace engine::textures {
class TextureAtlas;
}
namespace engine::utils {
class AssetManager;
}

namespace ui {

// One row per relic of the collection: a bar tinted by whether the relic
// was completed, its framed picture, name, parts and completions, and a
// "new" badge. Frames, pictures and badges are stamped into three quad
// batches, and the whole list is drawn flattened.
class RelicsList : public engine::display::Sprite {
public:
    static constexpr double BAR_HEIGHT = 56;

    RelicsList(engine::utils::AssetManager& assets, delvaroon::RelicsManager& relics);

    void update();
    void addListItem(const delvaroon::Relic& relic);
    void dispose() override;

    // "<parts> PARTS / <count>x COMPLETED", or "... / COMPLETED A LOT" at 100.
    static std::string infoText(const delvaroon::Relic& relic);

    const std::vector<std::shared_ptr<engine::text::TextField>>& textFields() const {
        return mTextFields;
    }
    const std::vector<std::shared_ptr<engine::display::Quad>>& bars() const { return mBGQuads; }
    const std::shared_ptr<engine::display::QuadBatch>& relicImages() const { return mRelicImages; }
    const std::shared_ptr<engine::display::QuadBatch>& newBadges() const { return mNewBadges; }

private:
    delvaroon::RelicsManager& mRelics;
    std::shared_ptr<engine::textures::TextureAtlas> mUIAtlas;
    int32_t mCurrentPosition = 0;
    std::vector<std::shared_ptr<engine::display::Quad>> mBGQuads;
    std::vector<std::shared_ptr<engine::text::TextField>> mTextFields;
    std::shared_ptr<engine::display::QuadBatch> mRelicFrames;
    std::shared_ptr<engine::display::Image> mRelicFrame;
    std::shared_ptr<engine::display::QuadBatch> mRelicImages;
    std::shared_ptr<engine::display::QuadBatch> mNewBadges;
    std::shared_ptr<engine::display::Image> mNewItemBadge;
    std::shared_ptr<engine::display::Sprite> mListBG;
    std::shared_ptr<engine::display::Sprite> mListText;
};

}  // namespace ui
