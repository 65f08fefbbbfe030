/*
 * The program entry point parses the command line, prints the usage for help or for bad arguments,
 * and then runs the platform runner. The runner's setup callback colours the stage, sets the
 * engine's touch and context options and starts an engine with an empty Sprite root. The engine is
 * disposed after run() returns, and run()'s code becomes the exit status.
 */
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/core/Engine.h"
#include "engine/scene/display/Sprite.h"
#include "platform/Runner.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = platform::RunnerOptions::parse(args, error);
    if (!options) {
        std::fprintf(stderr, "delvaroon: %s\n%s", error.c_str(),
                     platform::RunnerOptions::usage().c_str());
        // Bad arguments exit with status 2 after the error and the usage go to stderr.
        return 2;
    }
    if (options->help) {
        std::fputs(platform::RunnerOptions::usage().c_str(), stdout);
        return 0;
    }
    platform::Runner runner(*options);
    std::unique_ptr<engine::core::Engine> engine;
    const int code = runner.run([&engine](platform::NativeStage& stage) {
        stage.setColor(0x000000);
        engine::core::Engine::multitouchEnabled(false);
        engine::core::Engine::handleLostContext(true);
        // The game's root takes this place once it exists; until then the
        // engine runs its real frame loop over an empty tree.
        engine = std::make_unique<engine::core::Engine>(
            engine::core::RootClass::of<engine::display::Sprite>("Sprite"), &stage, std::nullopt,
            nullptr, "auto", std::string("auto"));
        engine->start();
    });
    // engine stays null when the runner never called the setup callback, so there is nothing to
    // dispose.
    if (engine) engine->dispose();
    return code;
}
