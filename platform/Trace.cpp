/*
 * Sends each trace line to a replaceable sink, held in one function-local static that starts out
 * writing to standard error. TraceCapture swaps in a sink that collects lines and restores the
 * previous sink when it is destroyed, so captures can nest.
 */
#include "platform/Trace.h"

#include <cstdio>

namespace platform {

namespace {

void writeToStderr(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

TraceSink& sink() {
    static TraceSink current = writeToStderr;
    return current;
}

}  // namespace

void trace(const std::string& line) {
    sink()(line);
}

TraceSink setTraceSink(TraceSink next) {
    TraceSink previous = std::move(sink());
    sink() = next ? std::move(next) : TraceSink(writeToStderr);
    return previous;
}

TraceCapture::TraceCapture() {
    mPrevious = setTraceSink([this](const std::string& line) { mLines.push_back(line); });
}

TraceCapture::~TraceCapture() {
    setTraceSink(std::move(mPrevious));
}

bool TraceCapture::contains(const std::string& fragment) const {
    for (const auto& line : mLines)
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace platform
