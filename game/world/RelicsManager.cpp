/*
 * Keeps the relic collection. The constructor copies the fixed table, orders it by part count and
 * indexes it by id. Each run, hideRelic picks a relic and foundRelicPart counts parts towards it.
 * Completing a relic raises its found count, writes the progress text through the services, saves,
 * reports achievements and then hides the next relic. Progress text comes in through
 * setFoundCountsFromList and goes out through foundCountList, both in collection order. Hiding
 * draws from the shared seeded generator, so the order of calls affects later draws.
 */
#include "game/world/RelicsManager.h"

#include <algorithm>
#include <cmath>

#include "foundation/utils/Numbers.h"
#include "foundation/utils/SeededRandom.h"
#include "game/world/GameServices.h"
#include "platform/Trace.h"

namespace delvaroon {

namespace {

// Listed in id order; the constructor reorders it by part count.
const RelicsManager::RelicRecord RELICS[RelicsManager::NUM_RELICS] = {
    {1, "an ancient terran warp drive core", "a part of an ancient\nterran warp drive core", 3},
    {2, "a crashed alien rocket ship from Sirius",
     "a part of a crashed alien\nrocket ship from Sirius", 4},
    {3, "a strange astromechanical robot", "a strange astromechanical\nrobot component", 4},
    {4, "the ceremonial staff of Betelgeuse", "a segment of the\nceremonial staff of Betelgeuse",
     5},
    {5, "an old hyperspace containment device", "a part of an old\nhyperspace containment device",
     5},
    {6, "the key to the royal arcturian treasure vault",
     "a shard from the royal\narcturian treasure vault key", 6},
    {7, "the ritual insignia of the andromedan high priests",
     "one of the ritual insignia\nof the andromedan priests", 6},
    {8, "the 7 death masks of the centaurian kings",
     "one of the 7 death masks\nof the centaurian kings", 7},
    {9, "a sky-whale exoskeleton from the Orion moons", "a shiny piece of an\nalien exoskeleton",
     6},
    {10, "an old jump gate shielding module", "a part of an old jump gate shielding module", 6},
    {11, "the crown of the imperial concubine of eridani",
     "one of the 9 pieces\nof the crown of eridani", 9},
    {12, "the legendary venusian pirate treasure",
     "a piece of the legendary venusian pirate treasure", 8},
    {13, "a collection of subspace matter particles", "a fossilized particle of\nsubspace matter",
     3},
    {14, "the canonical scriptures of the codex of Ursa Major",
     "a moonstone tablet\nfull of alien symbols", 4},
    {15, "a functional antique gamma ray fusion rectifier",
     "a module of an antique\ngamma ray fusion rectifier", 5},
    {16, "a priceless specimen of crystallized Unobtainium",
     "a tiny piece of an\nUnobtainium crystal", 8},
    {17, "a holo-portrait of an 8-legged boar from Tau Ceti",
     "a component of a\nrusty old holoprojector", 7},
    {18, "a rare wave field emitter from Formalhaut b", "a part from a rare\nwave field emitter",
     5},
    {19, "a calendar disc from a lost rim world civilization",
     "a fragment of a calendar\ndisc from the rim worlds", 7},
    {20, "the mythical veil of the princess of Aldebaran",
     "a little piece of a trans-\ndimensional alien fabric", 10},
};

const char* const FORMAT_ERROR =
    "RelicsManager.setFoundCountsFromList(): ERROR - wrong file format. Ignoring.";

}  // namespace

RelicsManager::RelicsManager(GameServices& services) : mServices(services) {
    mRelicsList.assign(std::begin(RELICS), std::end(RELICS));
    // stable_sort keeps equal part counts in table order, so the collection starts with ids 1 and
    // 13 (3 parts), then 2, 3 and 14 (4 parts).
    std::stable_sort(
        mRelicsList.begin(), mRelicsList.end(),
        [](const RelicRecord& a, const RelicRecord& b) { return relicCompare(a, b) < 0; });
    for (const RelicRecord& record : mRelicsList) {
        auto relic =
            std::make_shared<Relic>(record.id, record.name, record.partName, record.numParts);
        mRelics.push_back(relic);
        mRelicsByID[record.id] = relic;
    }
}

int32_t RelicsManager::relicCompare(const RelicRecord& a, const RelicRecord& b) {
    // Negative when a has fewer parts: 3 against 5 gives -2. The sort uses only the sign.
    return static_cast<int32_t>(a.numParts) - static_cast<int32_t>(b.numParts);
}

std::shared_ptr<Relic> RelicsManager::relicByID(uint32_t id) const {
    const auto it = mRelicsByID.find(id);
    return it == mRelicsByID.end() ? nullptr : it->second;
}

void RelicsManager::initGame() {
    // Only the per-session completion count is cleared; found counts and new flags stay.
    mRelicsCompleted = 0;
    hideRelic();
}

std::string RelicsManager::foundCountList() const {
    std::string list;
    for (const auto& relic : mRelics) {
        if (!list.empty()) list += ",";
        list += std::to_string(relic->id()) + ":" + std::to_string(relic->foundCount());
        // The text starts like "1:0,13:2*,2:0".
        if (relic->isNew()) list += "*";
    }
    return list;
}

void RelicsManager::setFoundCountsFromList(const std::string& list) {
    const std::vector<std::string> entries = kel::utils::split(list, ",");
    // At most the first 20 entries are read; relics missing from the text keep their counts.
    const std::size_t count = std::min<std::size_t>(entries.size(), NUM_RELICS);
    for (std::size_t i = 0; i < count; ++i) {
        const std::vector<std::string> pieces = kel::utils::split(entries[i], ":");
        const uint32_t id = kel::utils::textToUint32(pieces[0]);
        const auto relic = relicByID(id);
        // A broken entry is skipped rather than ending the reading: the
        // entries after it still hold the player's progress.
        if (!relic || pieces.size() < 2 || pieces[1].empty()) {
            platform::trace(FORMAT_ERROR);
            continue;
        }
        std::string countText = pieces[1];
        // A trailing "*" sets the new flag; an entry without it does not clear a flag already set.
        if (countText.back() == '*') {
            relic->isNew(true);
            countText.pop_back();
        }
        const double value = kel::utils::parseNumber(countText);
        int32_t found = 0;
        // Counts above 100 become 100 and fractions are cut (2.7 gives 2). Anything not above 0,
        // NaN included, becomes 0.
        if (value > MAX_FOUND_COUNT)
            found = MAX_FOUND_COUNT;
        else if (value > 0)
            found = static_cast<int32_t>(std::trunc(value));
        relic->foundCount(found);
    }
}

void RelicsManager::hideRelic() {
    auto& random = tornhelm::utils::SeededRandom::instance();
    const int32_t previous = mCurrentRelic;
    std::vector<int32_t> uncompleted;
    // "Uncompleted" means never found. Indexes are in collection order, so the relics with the
    // fewest parts come first.
    for (std::size_t i = 0; i < mRelics.size(); ++i)
        if (mRelics[i]->foundCount() == 0) uncompleted.push_back(static_cast<int32_t>(i));

    if (!uncompleted.empty()) {
        // The draw is limited to the first four uncompleted relics; with 7 left, only the first
        // four of them can be chosen.
        const auto n = std::min<std::size_t>(uncompleted.size(), 4);
        mCurrentRelic = uncompleted[static_cast<std::size_t>(random.integer(0, double(n)))];
    } else {
        int32_t r = random.integer(0, NUM_RELICS);
        // When every relic is completed, a draw that repeats the previous relic steps to the next
        // index, wrapping 19 to 0.
        if (r == previous) r = r + 1 == static_cast<int32_t>(NUM_RELICS) ? 0 : r + 1;
        mCurrentRelic = r;
    }
    const Relic& relic = *mRelics[static_cast<std::size_t>(mCurrentRelic)];
    // In playtest mode the next part completes the relic.
    mPartsFound = mServices.playtestMode() ? relic.numParts() - 1 : 0;
    platform::trace("RelicsManager.hideRelic(): " + relic.name() + " (" +
                    std::to_string(relic.numParts()) + " parts)");
}

uint32_t RelicsManager::foundRelicPart() {
    // Before the first hideRelic no relic is current; the part is only traced.
    if (mCurrentRelic < 0) {
        platform::trace("RelicsManager.foundRelicPart(): no relic is hidden");
        return 0;
    }
    Relic& relic = *mRelics[static_cast<std::size_t>(mCurrentRelic)];
    ++mPartsFound;
    // Example: a 5-part relic with 3 parts found reads "there are 2 more!", and with 4 found "only
    // one part left!".
    if (mPartsFound < relic.numParts()) {
        const uint32_t left = relic.numParts() - mPartsFound;
        std::string message = "We found " + relic.partName() + ".\n";
        message += left != 1 ? "there are " + std::to_string(left) + " more!"
                             : std::string("only one part left!");
        mServices.showMessage(message, 4000, "");
        return 0;
    }

    mServices.showMessage(
        "We found all " + std::to_string(relic.numParts()) + " parts of\n" + relic.name() + "!",
        5000, "relic_image" + std::to_string(relic.id()));
    // Distinct relics ever completed, counted around the increment, so a repeat completion leaves
    // before equal to after.
    const uint32_t before = getUniqueRelicCount();
    relic.foundCount(relic.foundCount() + 1);
    ++mRelicsCompleted;
    // Only a relic's first completion marks it as new.
    if (relic.foundCount() == 1) relic.isNew(true);
    mServices.relics(foundCountList());
    mServices.savePlayerData();
    const uint32_t after = getUniqueRelicCount();
    reportAchievements(before, after);
    // Read before hideRelic, which changes the current relic and the part count.
    const uint32_t numParts = relic.numParts();
    hideRelic();
    return numParts;
}

void RelicsManager::reportAchievements(uint32_t before, uint32_t after) {
    // Only the step from 9 to 10 submits 100. At 9 or fewer, progress is after tenths (7 relics
    // give 70%); above 10 nothing is sent. The collector uses twentieths in the same way (7 give
    // 35%).
    if (before == 9 && after == 10)
        mServices.submitAchievement("delvaroon_treasurehunter", 100.0);
    else if (after <= 9)
        mServices.submitAchievement("delvaroon_treasurehunter", after / 10.0 * 100.0);
    if (before == 19 && after == 20)
        mServices.submitAchievement("delvaroon_artifactcollector", 100.0);
    else if (after <= 19)
        mServices.submitAchievement("delvaroon_artifactcollector", after / 20.0 * 100.0);
}

uint32_t RelicsManager::getNewRelicCount() const {
    return static_cast<uint32_t>(
        std::count_if(mRelics.begin(), mRelics.end(), [](const auto& r) { return r->isNew(); }));
}

uint32_t RelicsManager::getUniqueRelicCount() const {
    return static_cast<uint32_t>(std::count_if(mRelics.begin(), mRelics.end(),
                                               [](const auto& r) { return r->foundCount() > 0; }));
}

void RelicsManager::clearNewFlags() {
    for (const auto& relic : mRelics) relic->isNew(false);
}

void RelicsManager::reset() {
    // Only found counts and new flags are cleared; the hidden relic and its found parts stay.
    for (const auto& relic : mRelics) relic->foundCount(0);
    clearNewFlags();
}

}  // namespace delvaroon
