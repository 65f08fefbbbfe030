/*
 * Shows a one-time prompt asking the player to rate the game, and opens a store page depending on
 * the answer. All its members are static: construction always throws, and popup, dialogDoneHandler
 * and storeAddress are used without an instance. storeAddress builds the address from GameConfig
 * constants for two platform names and returns an empty string otherwise.
 */
#include "ui/RateReminder.h"

#include "components/ConfirmDialog.h"
#include "components/UIEvents.h"
#include "engine/render/utils/SystemUtil.h"
#include "engine/scene/errors/AbstractClassError.h"
#include "game/GameConfig.h"
#include "platform/Capabilities.h"
#include "platform/Function.h"
#include "platform/Trace.h"
#include "platform/Url.h"

namespace ui {

RateReminder::RateReminder() {
    throw engine::errors::AbstractClassError("Cannot instantiate abstract class");
}

void RateReminder::popup(engine::core::Engine& engine, engine::utils::AssetManager& assets,
                         int32_t launches) {
    // Only the third launch prompts; any other count returns without a dialog.
    if (launches != 3) return;
    auto dialog = components::ConfirmDialog::create(
        engine, assets,
        "HELLO THERE, DO YOU ENJOY PLAYING DELVAROON? IF YOU DO, THEN PLEASE SPARE A MOMENT TO "
        "RATE IT!",
        "NO THANKS", "GO AHEAD");
    dialog->addEventListener(UIEvents::DONE,
                             platform::Function([](engine::events::Event* e, bool confirmed) {
                                 dialogDoneHandler(e, confirmed);
                             }));
}

void RateReminder::dialogDoneHandler(engine::events::Event*, bool confirmed) {
    platform::trace(std::string("RateReminder.dialogDoneHandler(): confirmed=") +
                    (confirmed ? "true" : "false"));
    // Only a false answer goes on to open the store address; true returns after the trace.
    if (confirmed) return;
    const std::string address =
        storeAddress(engine::utils::SystemUtil::platform(), platform::Capabilities::os());
    // Other platforms give an empty address, and nothing is opened.
    if (!address.empty()) platform::navigateToURL(address);
}

std::string RateReminder::storeAddress(const std::string& platformName, const std::string& os) {
    using namespace delvaroon::config;
    if (platformName == "IOS") {
        // A digit at index 10 of os is read as the major version, else 0. A '6' there gives 6 and
        // the older URI; an '8' gives 8 and IOS7_APP_STORE_URI.
        const int major = os.size() > 10 && os[10] >= '0' && os[10] <= '9' ? os[10] - '0' : 0;
        return std::string(major < 7 ? APPLE_APP_STORE_URI : IOS7_APP_STORE_URI) +
               std::string(APPLE_APP_STORE_ID);
    }
    if (platformName == "AND")
        return std::string(GOOGLE_PLAY_STORE_URI) + std::string(GOOGLE_PLAY_STORE_ID) +
               std::string(PLAY_STORE_REVIEW);
    return "";
}

}  // namespace ui
