#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Delvaroon.h"
#include "engine/render/utils/SystemUtil.h"
#include "platform/Files.h"
#include "platform/Runner.h"
#include "platform/store/SharedObject.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = platform::RunnerOptions::parse(args, error);
    if (!options) {
        std::fprintf(stderr, "delvaroon: %s\n%s", error.c_str(),
                     platform::RunnerOptions::usage().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(platform::RunnerOptions::usage().c_str(), stdout);
        return 0;
    }
    // The start-up images decode on worker threads while the runner makes the
    // window and the GPU context.
    if (options->assetsDir) platform::Files::setApplicationDirectory(*options->assetsDir);
    delvaroon::Delvaroon::decodeImagesAhead(options->stage.width, options->stage.height);
    platform::Runner runner(*options);
    std::unique_ptr<delvaroon::Delvaroon> application;
    const int code = runner.run([&](platform::NativeStage& stage) {
        stage.setColor(0x000000);
        application = std::make_unique<delvaroon::Delvaroon>(
            stage, delvaroon::Delvaroon::Options{engine::utils::SystemUtil::platform(),
                                                 options->stage.headless});
    });
    // Stores are written while the application is whole; nothing is left for
    // the end of the process, when the objects they read are being destroyed.
    platform::SharedObject::closeAll();
    application.reset();
    return code;
}
