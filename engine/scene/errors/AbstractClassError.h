/*
 * Error type for instantiating an abstract class, with a default message, id 0 by default, and its
 * own name().
 */
#pragma once

#include "platform/Errors.h"

namespace engine::errors {

class AbstractClassError : public platform::Error {
public:
    explicit AbstractClassError(std::string message = "Cannot instantiate abstract class",
                                int id = 0)
        : Error(std::move(message), id) {}
    std::string name() const override { return "AbstractClassError"; }
};

}  // namespace engine::errors
