#include <cstdio>
#include <string>
#include <vector>

#include "platform/Runner.h"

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
    platform::Runner runner(*options);
    return runner.run([](platform::NativeStage& stage) { stage.setColor(0x000000); });
}
