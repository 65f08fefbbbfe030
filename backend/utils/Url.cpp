#include "backend/utils/Url.h"

namespace backend::utils {

std::string createURL(std::vector<std::string>& parts) {
    for (std::size_t n = 0; n < parts.size();) {
        std::string& part = parts[n];
        if (part.empty()) {
            parts.erase(parts.begin() + std::ptrdiff_t(n));
            // There is no increment after an erase, because the next part has moved into index n.
            continue;
        }
        if (n != 0 && part.front() == '/') part.erase(0, 1);
        // Only the last part keeps its trailing "/".
        if (n != parts.size() - 1 && !part.empty() && part.back() == '/') part.pop_back();
        ++n;
    }
    std::string url;
    for (std::size_t n = 0; n < parts.size(); ++n) url += (n ? "/" : "") + parts[n];
    return url;
}

std::string createURL(std::initializer_list<std::string> parts) {
    std::vector<std::string> list(parts);
    return createURL(list);
}

}  // namespace backend::utils
