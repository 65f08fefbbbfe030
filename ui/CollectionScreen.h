/*
 * Declares the collection screen with forward declarations in place of the relic, player-data,
 * event and scroll-window headers. The relics manager and player data are held by reference and
 * must outlive the screen. The list, scroller and buttons stay null until the first addedToStage
 * event, so their accessors return empty pointers before then.
 */
#pragma once

#include <memory>

#include "platform/Function.h"
#include "ui/UIScreen.h"

namespace delvaroon {
class PlayerData;
class RelicsManager;
}  // namespace delvaroon
namespace engine::events {
class Event;
}
namespace ui::components {
class ScrollWindow;
}

namespace ui {

class RelicsList;

// The relic collection in a scrolling list, with BACK and PLAY. Leaving by
// either marks the new relics as seen and saves that.
class CollectionScreen : public UIScreen {
public:
    CollectionScreen(engine::core::Engine& engine, engine::utils::AssetManager& assets,
                     delvaroon::RelicsManager& relics, delvaroon::PlayerData& playerData);

    void show() override;
    void hide() override;
    void destroy() override;

    const std::shared_ptr<RelicsList>& relicsList() const { return mRelicsList; }
    const std::shared_ptr<components::ScrollWindow>& scroller() const { return mRelicsScroller; }
    const std::shared_ptr<engine::display::Button>& buttonBack() const { return mButtonBack; }
    const std::shared_ptr<engine::display::Button>& buttonPlay() const { return mButtonPlay; }

private:
    void addedToStage();
    // Shared by BACK and PLAY; it tells them apart by the event's target.
    void buttonHandler(engine::events::Event* event);

    engine::utils::AssetManager& mAssets;
    delvaroon::RelicsManager& mRelics;
    delvaroon::PlayerData& mPlayerData;
    std::shared_ptr<RelicsList> mRelicsList;
    std::shared_ptr<components::ScrollWindow> mRelicsScroller;
    std::shared_ptr<engine::display::Button> mButtonBack;
    std::shared_ptr<engine::display::Button> mButtonPlay;
    // Stored so the same function objects can be given back to removeEventListener.
    platform::Function mAddedToStage;
    platform::Function mButtonHandler;
};

}  // namespace ui
