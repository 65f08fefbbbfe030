/*
 * Error type for calling a method a subclass must implement, with a default message, id 0 by
 * default, and its own name().
 */
#pragma once

#include "platform/Errors.h"

namespace engine::errors {

class AbstractMethodError : public platform::Error {
public:
    explicit AbstractMethodError(std::string message = "Method needs to be implemented in subclass",
                                 int id = 0)
        : Error(std::move(message), id) {}
    std::string name() const override { return "AbstractMethodError"; }
};

}  // namespace engine::errors
