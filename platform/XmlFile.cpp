/*
 * Parses XML from a file or a string into a shared pugixml document, and one check turns any
 * failed parse into an IOError.
 */
#include "platform/XmlFile.h"

#include "platform/Errors.h"

namespace platform {

namespace {
void check(const pugi::xml_parse_result& result, const std::string& name) {
    // A pugixml result is false on failure; the message carries the parser's description and the
    // byte offset where parsing stopped.
    if (!result)
        throw IOError("Cannot read XML \"" + name + "\": " + result.description() + " at offset " +
                      std::to_string(result.offset));
}
}  // namespace

std::shared_ptr<pugi::xml_document> readXmlFile(const std::filesystem::path& path) {
    auto document = std::make_shared<pugi::xml_document>();
    check(document->load_file(path.c_str()), path.string());
    return document;
}

std::shared_ptr<pugi::xml_document> parseXml(const std::string& text,
                                             const std::string& sourceName) {
    auto document = std::make_shared<pugi::xml_document>();
    check(document->load_string(text.c_str()), sourceName);
    return document;
}

}  // namespace platform
