#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Object.h"

namespace kel::core {

// Reads a text file on a later pass of the main loop (a 0 ms timer) and
// reports "complete" or an error. Make it with std::make_shared.
class TextLoader : public platform::Object, public std::enable_shared_from_this<TextLoader> {
public:
    void load(const std::string& path);
    // The file's text once it has arrived.
    const std::optional<std::string>& data() const { return mData; }
    const std::string& error() const { return mError; }

    std::function<void(TextLoader&)> onComplete;
    std::function<void(TextLoader&)> onError;

private:
    std::optional<std::string> mData;
    std::string mError;
};

}  // namespace kel::core
