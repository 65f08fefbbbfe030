/*
 * Keeps one process-wide optional set of Hooks in a function-local static. Every accessor checks
 * both that hooks are installed and that its own hook is set. If either is missing it falls back
 * to a default, except contextData, which throws.
 */
#include "engine/assets/textures/EngineAccess.h"

#include <optional>

#include "engine/render/errors/MissingContextError.h"

namespace engine::textures {

namespace {
std::optional<EngineAccess::Hooks>& hooks() {
    static std::optional<EngineAccess::Hooks> installed;
    return installed;
}
}  // namespace

void EngineAccess::install(Hooks value) {
    hooks() = std::move(value);
}

void EngineAccess::uninstall() {
    hooks().reset();
}

bool EngineAccess::hasEngine() {
    return hooks().has_value();
}

std::shared_ptr<platform::gpu::Context3D> EngineAccess::context() {
    auto& h = hooks();
    // No context without hooks or a context hook.
    return h && h->context ? h->context() : nullptr;
}

std::string EngineAccess::profile() {
    auto& h = hooks();
    return h && h->profile ? h->profile() : std::string("baseline");
}

double EngineAccess::contentScaleFactor() {
    auto& h = hooks();
    return h && h->contentScaleFactor ? h->contentScaleFactor() : 1.0;
}

bool EngineAccess::handleLostContext() {
    auto& h = hooks();
    // Lost-context handling counts as on unless a hook says otherwise.
    return h && h->handleLostContext ? h->handleLostContext() : true;
}

bool EngineAccess::contextValid() {
    auto& h = hooks();
    // Without its own hook, validity is derived from context(): a context exists and is not
    // disposed.
    if (h && h->contextValid) return h->contextValid();
    auto c = context();
    return c && !c->isDisposed();
}

void EngineAccess::addEventListener(const std::string& type, const platform::Function& listener) {
    auto& h = hooks();
    if (h && h->addEventListener) h->addEventListener(type, listener);
}

void EngineAccess::removeEventListener(const std::string& type,
                                       const platform::Function& listener) {
    auto& h = hooks();
    if (h && h->removeEventListener) h->removeEventListener(type, listener);
}

std::map<std::string, std::any>& EngineAccess::contextData() {
    auto& h = hooks();
    // There is no default map to return, so a missing engine is an error here.
    if (!h || !h->contextData) throw errors::MissingContextError();
    return h->contextData();
}

}  // namespace engine::textures
