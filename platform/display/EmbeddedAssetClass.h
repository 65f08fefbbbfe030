#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Object.h"
#include "platform/display/EmbeddedAsset.h"

namespace platform {

// A class whose static members hold embedded assets, described by an explicit
// table in place of run-time type description: its qualified name
// ("package::Class") and its members of class type, constants and variables
// apart, each in declaration order.
class EmbeddedAssetClass : public Object {
public:
    EmbeddedAssetClass(std::string qualifiedName, std::vector<EmbeddedAsset> constants,
                       std::vector<EmbeddedAsset> variables = {})
        : mQualifiedName(std::move(qualifiedName)),
          mConstants(std::move(constants)),
          mVariables(std::move(variables)) {}

    const std::string& qualifiedName() const { return mQualifiedName; }
    const std::vector<EmbeddedAsset>& constants() const { return mConstants; }
    const std::vector<EmbeddedAsset>& variables() const { return mVariables; }

private:
    std::string mQualifiedName;
    std::vector<EmbeddedAsset> mConstants;
    std::vector<EmbeddedAsset> mVariables;
};

}  // namespace platform
