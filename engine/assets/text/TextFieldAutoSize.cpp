#include "engine/assets/text/TextFieldAutoSize.h"

#include "engine/render/errors/AbstractClassError.h"

namespace engine::text {

TextFieldAutoSize::TextFieldAutoSize() {
    throw errors::AbstractClassError();
}

}  // namespace engine::text
