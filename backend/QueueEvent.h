#pragma once

#include <string>

#include "backend/HttpStatus.h"
#include "platform/Object.h"

namespace backend {

// Reports that the request queue stopped: emptied (a success) or halted on
// a failure worth retrying.
class QueueEvent : public platform::Object {
public:
    static constexpr const char* QUEUE_PROCESSED = "queueProcessed";

    explicit QueueEvent(std::string type, int httpStatus = 200, std::string error = "")
        : mType(std::move(type)), mHttpStatus(httpStatus), mError(std::move(error)) {}

    const std::string& type() const { return mType; }
    int httpStatus() const { return mHttpStatus; }
    const std::string& error() const { return mError; }
    bool success() const {
        return HttpStatus::isSuccess(mHttpStatus) || !HttpStatus::isTransientError(mHttpStatus);
    }

private:
    std::string mType;
    int mHttpStatus;
    std::string mError;
};

}  // namespace backend
