/*
 * Defines the constructors of the three constant-only classes so that any attempt to create one
 * raises platform::Error.
 */
#include "backend/HttpStatus.h"

#include "platform/Errors.h"

namespace backend {

HttpStatus::HttpStatus() {
    throw platform::Error("This class cannot be instantiated.");
}
HttpMethod::HttpMethod() {
    throw platform::Error("This class cannot be instantiated.");
}
TimeScope::TimeScope() {
    throw platform::Error("This class cannot be instantiated.");
}

}  // namespace backend
