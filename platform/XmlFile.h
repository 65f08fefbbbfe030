#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <pugixml.hpp>

namespace platform {

// Parses an XML file or text. A missing file or malformed XML throws an
// IOError naming the file (or `sourceName`) and where the XML breaks.
std::shared_ptr<pugi::xml_document> readXmlFile(const std::filesystem::path& path);
std::shared_ptr<pugi::xml_document> parseXml(const std::string& text,
                                             const std::string& sourceName);

}  // namespace platform
