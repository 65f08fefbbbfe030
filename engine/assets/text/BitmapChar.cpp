/*
 * Keeps per-glyph kerning and runs the pools behind text layout. CharLocation records and their
 * lists are owned for the program's lifetime by two vectors, and each pointer sits either in a
 * free pool or on a loan list. instanceFromPool and vectorFromPool take the last free item, or
 * make a new one, and put it on loan. rechargePool returns every loaned item at once, clearing
 * lists and glyph pointers, so the next layout reuses what the last one handed out.
 */
#include "engine/assets/text/BitmapChar.h"

#include "engine/render/display/Image.h"

#include <memory>
#include <vector>

namespace engine::text {

void BitmapChar::addKerning(int32_t charID, double amount) {
    // The map is made only on the first kerning added, so glyphs without kerning carry none; a
    // repeated charID overwrites the earlier amount.
    if (!mKernings) mKernings.emplace();
    (*mKernings)[charID] = amount;
}

double BitmapChar::getKerning(int32_t charID) const {
    if (!mKernings) return 0.0;
    auto it = mKernings->find(charID);
    return it == mKernings->end() ? 0.0 : it->second;
}

namespace {
// Every location and list ever made lives here; the pools and loans point in.
std::vector<std::unique_ptr<CharLocation>> sAllInstances;
std::vector<std::unique_ptr<CharLocation::List>> sAllVectors;
std::vector<CharLocation*> sInstancePool, sInstanceLoan;
std::vector<CharLocation::List*> sVectorPool, sVectorLoan;
}  // namespace

CharLocation* CharLocation::instanceFromPool(BitmapChar* bitmapChar) {
    CharLocation* location = nullptr;
    if (sInstancePool.empty()) {
        sAllInstances.push_back(std::make_unique<CharLocation>(bitmapChar));
        location = sAllInstances.back().get();
    } else {
        location = sInstancePool.back();
        sInstancePool.pop_back();
        location->reset(bitmapChar);
    }
    location->scale = 1.0;
    location->x = location->y = 0.0;
    sInstanceLoan.push_back(location);
    return location;
}

CharLocation::List* CharLocation::vectorFromPool() {
    List* list = nullptr;
    if (sVectorPool.empty()) {
        sAllVectors.push_back(std::make_unique<List>());
        list = sAllVectors.back().get();
    } else {
        list = sVectorPool.back();
        sVectorPool.pop_back();
    }
    list->clear();
    sVectorLoan.push_back(list);
    return list;
}

void CharLocation::rechargePool() {
    for (CharLocation* location : sInstanceLoan) sInstancePool.push_back(location->reset(nullptr));
    for (List* list : sVectorLoan) {
        list->clear();
        sVectorPool.push_back(list);
    }
    sInstanceLoan.clear();
    sVectorLoan.clear();
}

std::shared_ptr<display::Image> BitmapChar::createImage() const {
    return std::make_shared<display::Image>(mTexture);
}

}  // namespace engine::text
