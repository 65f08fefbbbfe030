#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace platform {

using TraceSink = std::function<void(const std::string& line)>;

// The debug log: one line per call. Parts are joined by single spaces, as the
// runtime's trace does with several arguments.
void trace(const std::string& line);

template <class First, class... Rest>
void trace(const First& first, const Rest&... rest) {
    std::ostringstream out;
    out << first;
    ((out << ' ' << rest), ...);
    trace(out.str());
}

// Replaces where lines go (standard error by default); answers the previous sink.
TraceSink setTraceSink(TraceSink sink);

// Captures every trace line for its lifetime (tests).
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::vector<std::string>& lines() const { return mLines; }
    bool contains(const std::string& fragment) const;
    void clear() { mLines.clear(); }

private:
    std::vector<std::string> mLines;
    TraceSink mPrevious;
};

}  // namespace platform
