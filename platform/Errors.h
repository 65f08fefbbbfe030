/*
 * Defines the runtime's error hierarchy. Error holds the message and numeric id, and each subclass
 * only overrides name(). Because of that, toString() and what() behave the same across the
 * hierarchy, and the subclasses differ only in the label toString() puts first.
 */
#pragma once

#include <exception>
#include <string>

namespace platform {

// The runtime's base error: a message and a numeric id. Every error the
// system throws derives from it, so callers may catch platform::Error.
class Error : public std::exception {
public:
    // The id defaults to 0 and the message to empty, so a bare error prints its name alone.
    explicit Error(std::string message = "", int id = 0)
        : mMessage(std::move(message)), mErrorID(id) {}

    const std::string& message() const noexcept { return mMessage; }
    int errorID() const noexcept { return mErrorID; }
    // The pointer points into mMessage and stays valid only while this error object lives.
    const char* what() const noexcept override { return mMessage.c_str(); }

    // The runtime's text form: "<name>: <message>", or the name alone.
    virtual std::string name() const { return "Error"; }
    // RangeError("index 5") gives "RangeError: index 5"; with an empty message it gives
    // "RangeError". An error caught by value as Error is sliced and names itself "Error".
    std::string toString() const { return mMessage.empty() ? name() : name() + ": " + mMessage; }

private:
    std::string mMessage;
    int mErrorID;
};

class ArgumentError : public Error {
public:
    explicit ArgumentError(std::string message = "", int id = 0) : Error(std::move(message), id) {}
    std::string name() const override { return "ArgumentError"; }
};

class RangeError : public Error {
public:
    explicit RangeError(std::string message = "", int id = 0) : Error(std::move(message), id) {}
    std::string name() const override { return "RangeError"; }
};

class IllegalOperationError : public Error {
public:
    explicit IllegalOperationError(std::string message = "", int id = 0)
        : Error(std::move(message), id) {}
    std::string name() const override { return "IllegalOperationError"; }
};

class TypeError : public Error {
public:
    explicit TypeError(std::string message = "", int id = 0) : Error(std::move(message), id) {}
    std::string name() const override { return "TypeError"; }
};

class ReferenceError : public Error {
public:
    explicit ReferenceError(std::string message = "", int id = 0) : Error(std::move(message), id) {}
    std::string name() const override { return "ReferenceError"; }
};

class IOError : public Error {
public:
    explicit IOError(std::string message = "", int id = 0) : Error(std::move(message), id) {}
    std::string name() const override { return "IOError"; }
};

}  // namespace platform
