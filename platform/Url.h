#pragma once

#include <functional>
#include <string>

namespace platform {

// Opens a web or store address with the system. Only http and https
// addresses are passed on; anything else is refused with a trace. By
// default the address is only written to the log ("navigateToURL(): " and
// the address): nothing launches a browser on its own.
bool navigateToURL(const std::string& url);

// Replaces what is done with an accepted address (tests record it); an
// empty hook restores the log.
void setUrlOpener(std::function<void(const std::string&)> opener);

}  // namespace platform
