#pragma once

#include <string>
#include <utility>

#include "platform/Object.h"

namespace platform {

// A request for one resource by URL.
class URLRequest : public Object {
public:
    explicit URLRequest(std::string url = "") : mUrl(std::move(url)) {}
    const std::string& url() const { return mUrl; }
    void url(std::string value) { mUrl = std::move(value); }

private:
    std::string mUrl;
};

}  // namespace platform
