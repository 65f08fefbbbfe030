/*
 * Builds a display of every relic the manager holds, with rows 59 points apart, and redraws it on
 * demand. The constructor lays the rows out once through addListItem. Each call appends a bar, a
 * frame stamp and two text fields, then advances mCurrentPosition. update later re-reads each
 * relic by index, recolours its bar, rewrites or hides its texts and stamps pictures and badges
 * again. Bars and texts live in two child sprites. Frames, pictures and badges are copied into
 * quad batches, with one reused image for the frames and one for the badges, and both methods
 * finish by flattening the sprite.
 */
#include "ui/RelicsList.h"

#include <algorithm>
#include <cctype>

#include "components/AtlasTextures.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/Quad.h"
#include "engine/render/display/QuadBatch.h"
#include "game/world/Relic.h"
#include "game/world/RelicsManager.h"

namespace ui {

namespace {

constexpr uint32_t COMPLETED_COLOUR = 0x354547;
constexpr uint32_t MISSING_COLOUR = 0x3F3E3B;

// Takes its argument by value so the caller's string is left untouched; the cast through unsigned
// char keeps std::toupper defined for bytes above 127.
std::string upperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// A left- and top-aligned field 190 wide, set 68 points in from the row's left edge.
std::shared_ptr<engine::text::TextField> rowText(int32_t height, uint32_t colour) {
    auto field =
        std::make_shared<engine::text::TextField>(190, height, "", "cpix7", -1, colour, false);
    field->hAlign("left");
    field->vAlign("top");
    field->x(68);
    return field;
}

}  // namespace

RelicsList::RelicsList(engine::utils::AssetManager& assets, delvaroon::RelicsManager& relics)
    : mRelics(relics), mUIAtlas(components::requireAtlas(assets, components::UI_ATLAS)) {
    mListBG = std::make_shared<engine::display::Sprite>();
    mListText = std::make_shared<engine::display::Sprite>();
    mRelicFrames = std::make_shared<engine::display::QuadBatch>();
    mRelicImages = std::make_shared<engine::display::QuadBatch>();
    mNewBadges = std::make_shared<engine::display::QuadBatch>();
    mRelicFrame = std::make_shared<engine::display::Image>(
        components::requireTexture(*mUIAtlas, "relic_frame"));
    mRelicFrame->x(10);
    mNewItemBadge =
        std::make_shared<engine::display::Image>(components::requireTexture(*mUIAtlas, "newitem"));
    mNewItemBadge->x(0);
    addChild(mListBG);
    addChild(mListText);
    addChild(mRelicFrames);
    addChild(mRelicImages);
    addChild(mNewBadges);
    // Rows follow the manager's order, and update relies on it: relic i owns bar i and text fields
    // 2i and 2i+1.
    for (const auto& relic : mRelics.relics()) addListItem(*relic);
    touchable(false);
    flatten();
}

std::string RelicsList::infoText(const delvaroon::Relic& relic) {
    const std::string parts = std::to_string(relic.numParts()) + " PARTS / ";
    // Only exactly 100 gets the fixed wording: 5 parts and 100 finds give "5 PARTS / COMPLETED A
    // LOT", while 101 gives "5 PARTS / 101x COMPLETED".
    if (relic.foundCount() == 100) return parts + "COMPLETED A LOT";
    return parts + std::to_string(relic.foundCount()) + "x COMPLETED";
}

void RelicsList::addListItem(const delvaroon::Relic& relic) {
    // Each row starts where the last one ended: BAR_HEIGHT 56 plus a 3-point gap puts rows at 0,
    // 59, 118 and so on.
    const int32_t y = mCurrentPosition;
    auto bar = std::make_shared<engine::display::Quad>(
        276, BAR_HEIGHT, relic.foundCount() >= 1 ? COMPLETED_COLOUR : MISSING_COLOUR);
    bar->y(y);
    mBGQuads.push_back(bar);
    mListBG->addChild(bar);
    // The single frame image is moved and stamped into the batch once per row, so one Image serves
    // every frame.
    mRelicFrame->y(y + 6);
    mRelicFrames->addImage(*mRelicFrame);
    auto name = rowText(30, 0xE0E0E0);
    name->text(upperCase(relic.name()));
    name->y(y + 11);
    auto info = rowText(16, 0x0D92C3);
    info->text(infoText(relic));
    info->y(y + 39);
    // Name first, then info, so a relic's fields land at indices 2i and 2i+1.
    mTextFields.push_back(name);
    mTextFields.push_back(info);
    mListText->addChild(name);
    mListText->addChild(info);
    mCurrentPosition += static_cast<int32_t>(BAR_HEIGHT + 3);
}

void RelicsList::update() {
    // Both batches are emptied because every picture and badge is stamped again below.
    mRelicImages->reset();
    mNewBadges->reset();
    const auto& relics = mRelics.relics();
    // Both bounds keep the loop inside the rows that exist if the manager now holds more relics
    // than were laid out.
    for (size_t i = 0; i < relics.size() && i < mBGQuads.size(); ++i) {
        const auto& relic = *relics[i];
        const int32_t c = relic.foundCount();
        auto& bar = *mBGQuads[i];
        bar.color(c >= 1 ? COMPLETED_COLOUR : MISSING_COLOUR);
        // The row top comes from the index, not from mCurrentPosition; for i = 2 and a 56-high bar
        // it is 118, as in addListItem.
        const double top = static_cast<double>(i) * (bar.height() + 3);
        auto& name = *mTextFields[2 * i];
        auto& info = mTextFields[2 * i + 1];
        if (c >= 1) {
            name.text(upperCase(relic.name()));
            name.color(0xE0E0E0);
            name.y(top + 11);
            info->text(infoText(relic));
            // Re-added for completed relics because the other branch takes the info field off the
            // text sprite.
            mListText->addChild(info);
            auto image = std::make_shared<engine::display::Image>(
                components::requireTexture(*mUIAtlas, "relic_image" + std::to_string(relic.id())));
            image->alignPivot();
            image->x(32);
            image->y(top + 28);
            mRelicImages->addImage(*image);
        } else {
            name.text("???");
            name.color(0x9C9C9C);
            name.y(top + 24);
            info->text("");
            mListText->removeChild(info.get());
        }
        if (relic.isNew()) {
            mNewItemBadge->y(top + 6);
            mNewBadges->addImage(*mNewItemBadge);
        }
    }
    // Flattened again so the recoloured bars and changed texts are what gets drawn.
    flatten();
}

void RelicsList::dispose() {
    // Children are detached without disposal here; each is disposed explicitly below.
    mListBG->removeChildren(0, -1, false);
    mListText->removeChildren(0, -1, false);
    removeChildren(0, -1, false);
    for (auto& bar : mBGQuads) bar->dispose();
    for (auto& field : mTextFields) field->dispose();
    mRelicFrames->dispose();
    mRelicImages->dispose();
    mNewBadges->dispose();
    mRelicFrame->dispose();
    mNewItemBadge->dispose();
    Sprite::dispose();
}

}  // namespace ui
