#pragma once

#include <memory>
#include <vector>

#include "engine/assets/textures/Texture.h"

namespace widgettest {

// A texture of a given size that never touches the GPU: the widgets only
// show it and read its size.
class SizedTexture : public engine::textures::Texture {
public:
    SizedTexture(double w, double h) : mWidth(w), mHeight(h) {}
    double width() const override { return mWidth; }
    double height() const override { return mHeight; }
    double nativeWidth() const override { return mWidth; }
    double nativeHeight() const override { return mHeight; }

private:
    double mWidth;
    double mHeight;
};

inline std::shared_ptr<engine::textures::Texture> texture(double w = 100, double h = 50) {
    return std::make_shared<SizedTexture>(w, h);
}

inline std::vector<std::shared_ptr<engine::textures::Texture>> textures(int n) {
    std::vector<std::shared_ptr<engine::textures::Texture>> list;
    for (int i = 0; i < n; ++i) list.push_back(texture());
    return list;
}

}  // namespace widgettest
