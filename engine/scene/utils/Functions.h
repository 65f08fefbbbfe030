#pragma once

#include <any>
#include <array>
#include <span>
#include <string>
#include <utility>

#include "platform/Function.h"

namespace engine::utils {

// The text form of a value as the runtime would write it ("null" for absent).
std::string toText(const std::string& value);
std::string toText(const char* value);
std::string toText(double value);
std::string toText(int value);
std::string toText(unsigned value);
std::string toText(long value);
std::string toText(bool value);
std::string toText(std::nullptr_t);

// Replaces "{0}", "{1}", … with the text of the argument of that number; one
// pass per argument, in order, with the "$" rules of a regular-expression
// replacement.
std::string formatStringArgs(const std::string& format, std::span<const std::string> args);

template <class... A>
std::string formatString(const std::string& format, const A&... args) {
    std::array<std::string, sizeof...(A)> texts{toText(args)...};
    return formatStringArgs(format, texts);
}

// Calls `func` with exactly as many arguments as it declares: missing ones
// are absent, extra ones dropped. An absent function is ignored; what the
// function answers is discarded.
void executeArgs(const platform::Function& func, std::span<const std::any> args);

template <class... A>
void execute(const platform::Function& func, A&&... args) {
    std::array<std::any, sizeof...(A)> values{platform::toAny(std::forward<A>(args))...};
    executeArgs(func, values);
}

// An independent copy of a string that shares no storage with it.
std::string cleanMasterString(const std::string& str);

}  // namespace engine::utils
