/*
 * Makes the mode-name holder unconstructible: its constructor always throws.
 */
#include "engine/assets/text/TextFieldAutoSize.h"

#include "engine/scene/errors/AbstractClassError.h"

namespace engine::text {

TextFieldAutoSize::TextFieldAutoSize() {
    throw errors::AbstractClassError();
}

}  // namespace engine::text
