#pragma once

#include <map>
#include <string>

namespace kel::utils {

// The game's options: string keys and values kept in one text file of the
// storage directory, one "key:value" line each. The game uses the shared
// store, ConfigOptions::instance(), backed by "config.txt".
class ConfigOptions {
public:
    explicit ConfigOptions(std::string filename);

    static ConfigOptions& instance();

    void setFileName(std::string fileName) { mConfigFile = std::move(fileName); }
    // Merges the file's options into the store; false when there is no
    // readable file. A file that is not text, or has lines but no option in
    // them, is set aside (renamed) with a warning and the store keeps its
    // values.
    bool readFromFile();
    // Answers whether the file was written; the old file stays on failure.
    bool writeToFile();
    void setOption(const std::string& key, const std::string& value);
    void setOptionBoolean(const std::string& key, bool value);
    // A key that is not in the store throws platform::Error.
    const std::string& getOption(const std::string& key) const;
    bool getOptionBoolean(const std::string& key) const;

private:
    std::string mConfigFile;
    std::map<std::string, std::string> mOptions;
};

}  // namespace kel::utils
