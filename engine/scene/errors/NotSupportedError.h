/*
 * Error type for unsupported operations, with no default text, id 0 by default, and its own
 * name().
 */
#pragma once

#include "platform/Errors.h"

namespace engine::errors {

class NotSupportedError : public platform::Error {
public:
    explicit NotSupportedError(std::string message = "", int id = 0)
        : Error(std::move(message), id) {}
    std::string name() const override { return "NotSupportedError"; }
};

}  // namespace engine::errors
