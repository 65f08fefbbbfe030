/*
 * A string-to-string option store loaded from and saved to one storage file as "key:value" lines,
 * with a process-wide instance built on first use. readFromFile merges parsed lines into the map
 * and sets aside files that are not text or hold lines but no option. writeToFile writes the whole
 * map back. Both getters throw for keys never set, so defaults must be set before they are read.
 */
#include "foundation/utils/ConfigOptions.h"

#include "foundation/utils/FileIO.h"
#include "foundation/utils/Numbers.h"
#include "platform/Errors.h"
#include "platform/Trace.h"

namespace kel::utils {

ConfigOptions::ConfigOptions(std::string filename) : mConfigFile(std::move(filename)) {}

ConfigOptions& ConfigOptions::instance() {
    static ConfigOptions shared("config.txt");
    return shared;
}

bool ConfigOptions::readFromFile() {
    const auto text = FileIO::loadStringFromFile(mConfigFile, false);
    if (!text) return false;

    std::map<std::string, std::string> found;
    bool anyLine = false;
    if (FileIO::isText(*text)) {
        for (const std::string& line : split(*text, "\n")) {
            if (!line.empty() && line != "\r") anyLine = true;
            const auto pieces = split(line, ":");
            // A line needs a non-empty key and value, and only the text between the first and
            // second colon is kept: "music:1" sets music to "1", and a line without a colon is
            // skipped.
            if (pieces.size() < 2 || pieces[0].empty() || pieces[1].empty()) continue;
            found[pieces[0]] = pieces[1];
        }
    }
    // An empty file has no lines, so it passes this check and returns true without changing any
    // option.
    if (!FileIO::isText(*text) || (anyLine && found.empty())) {
        const auto aside = FileIO::setAside(mConfigFile);
        platform::trace("ConfigOptions.readFromFile(): WARNING >> " + mConfigFile +
                        " is unreadable, using the defaults" +
                        (aside ? " (kept as " + *aside + ")" : std::string()));
        return false;
    }
    // Applied only after the whole file passed its checks, so a rejected file leaves the store as
    // it was; keys missing from the file keep their values.
    for (const auto& [key, value] : found) setOption(key, value);
    return true;
}

bool ConfigOptions::writeToFile() {
    std::string text;
    for (const auto& [key, value] : mOptions) text += key + ":" + value + "\n";
    // Drops the last line feed, so the file ends without one; std::map writes the lines in key
    // order.
    if (!text.empty()) text.pop_back();
    if (!FileIO::saveStringToFile(text, mConfigFile, false)) return false;
    platform::trace("ConfigOptions.writeToFile(): Config saved as " + mConfigFile);
    return true;
}

void ConfigOptions::setOption(const std::string& key, const std::string& value) {
    mOptions[key] = value;
}

void ConfigOptions::setOptionBoolean(const std::string& key, bool value) {
    setOption(key, value ? "1" : "0");
}

const std::string& ConfigOptions::getOption(const std::string& key) const {
    const auto it = mOptions.find(key);
    if (it == mOptions.end())
        throw platform::Error("ConfigOptions.getOption(): No options named \"" + key + "\"");
    return it->second;
}

bool ConfigOptions::getOptionBoolean(const std::string& key) const {
    const auto it = mOptions.find(key);
    if (it == mOptions.end())
        throw platform::Error("ConfigOptions.getOptionBoolean(): No options named \"" + key + "\"");
    return it->second == "1";
}

}  // namespace kel::utils
