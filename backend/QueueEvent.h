#pragma once

#include <string>

#include "backend/HttpStatus.h"
#include "platform/Object.h"

namespace backend {

// Reports that the request queue stopped: emptied (a success), halted on a
// failure worth retrying, or holding its head for a later retry after an
// answer it could not read (a failure whatever the status, so that nothing
// waiting for the queue goes ahead of the held request).
class QueueEvent : public platform::Object {
public:
    static constexpr const char* QUEUE_PROCESSED = "queueProcessed";

    explicit QueueEvent(std::string type, int httpStatus = 200, std::string error = "",
                        bool headHeld = false)
        : mType(std::move(type)),
          mHttpStatus(httpStatus),
          mError(std::move(error)),
          mHeadHeld(headHeld) {}

    const std::string& type() const { return mType; }
    int httpStatus() const { return mHttpStatus; }
    const std::string& error() const { return mError; }
    // Whether the queue's head stays for a later retry.
    bool headHeld() const { return mHeadHeld; }
    bool success() const {
        if (mHeadHeld) return false;
        return HttpStatus::isSuccess(mHttpStatus) || !HttpStatus::isTransientError(mHttpStatus);
    }

private:
    std::string mType;
    int mHttpStatus;
    std::string mError;
    bool mHeadHeld;
};

}  // namespace backend
