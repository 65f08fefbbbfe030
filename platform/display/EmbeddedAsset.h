#pragma once

#include <any>
#include <functional>
#include <string>
#include <utility>

#include "platform/Object.h"

namespace platform {

// An asset compiled into the program: every call of `create` yields a fresh
// instance (a std::shared_ptr<BitmapData>, a std::shared_ptr<Bitmap> or a
// byte array as std::shared_ptr<std::vector<uint8_t>>). `name` is the name
// under which the program holds it.
class EmbeddedAsset : public Object {
public:
    EmbeddedAsset(std::string name, std::function<std::any()> create)
        : mName(std::move(name)), mCreate(std::move(create)) {}
    const std::string& name() const { return mName; }
    std::any create() const { return mCreate ? mCreate() : std::any(); }

private:
    std::string mName;
    std::function<std::any()> mCreate;
};

}  // namespace platform
