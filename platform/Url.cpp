/*
 * Checks that an address is http or https with no blanks or control bytes. Each accepted address
 * then goes to a replaceable hook kept in a function-local static, or is traced when no hook is
 * set.
 */
#include "platform/Url.h"

#include "platform/Trace.h"

namespace platform {

namespace {

std::function<void(const std::string&)>& opener() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

bool acceptable(const std::string& url) {
    const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    if (!web) return false;
    // Control characters and blanks have no place in an address to open.
    for (const unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace

bool navigateToURL(const std::string& url) {
    if (!acceptable(url)) {
        trace("navigateToURL(): refused an address that is not a web address");
        return false;
    }
    if (opener())
        opener()(url);
    else
        trace("navigateToURL(): " + url);
    return true;
}

void setUrlOpener(std::function<void(const std::string&)> hook) {
    opener() = std::move(hook);
}

}  // namespace platform
