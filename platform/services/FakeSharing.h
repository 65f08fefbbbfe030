/*
 * Test double for Sharing: isSupported answers the supported flag the test sets, and each share
 * call appends one Request to requests, in call order.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/services/Sharing.h"

namespace platform::services {

// Records each request: service, message and the picture's size.
class FakeSharing : public Sharing {
public:
    struct Request {
        std::string service;
        std::string message;
        int width = 0;
        int height = 0;
    };
    bool supported = true;
    std::vector<Request> requests;

    bool isSupported() const override { return supported; }
    void share(const std::string& service, const std::string& message,
               const BitmapData& image) override;
};

}  // namespace platform::services
