/*
 * Error type for a missing engine context, with a default message, id 0 by default, and its own
 * name().
 */
#pragma once

#include "platform/Errors.h"

namespace engine::errors {

class MissingContextError : public platform::Error {
public:
    explicit MissingContextError(std::string message = "Engine context is missing", int id = 0)
        : Error(std::move(message), id) {}
    std::string name() const override { return "MissingContextError"; }
};

}  // namespace engine::errors
