#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/render/filters/FragmentFilter.h"
#include "platform/gpu/Context3D.h"

namespace rendertest {

// A small concrete filter: every pass swaps the red and blue channels of its
// input, so one pass turns red into blue, two passes give red back. It counts
// its passes and can be told to fail in one of them.
class SwapFilter : public engine::filters::FragmentFilter {
public:
    explicit SwapFilter(int numPasses = 1, double resolution = 1.0)
        : FragmentFilter(numPasses, resolution) {}

    int activations = 0;
    int programsCreated = 0;
    int failInPass = -1;

    // Lets a test put the filter into a state the setter refuses.
    void forcePassCount(int value) { mNumPasses = value; }

protected:
    void createPrograms() override {
        ++programsCreated;
        mProgram =
            assembleAgal("tex ft0, v0, fs0 <2d, clamp, linear, mipnone> \nmov oc, ft0.zyxw \n");
    }
    void activate(int32_t pass, platform::gpu::Context3D& context,
                  const std::shared_ptr<engine::textures::Texture>&) override {
        ++activations;
        if (pass == failInPass) throw std::runtime_error("pass failed");
        context.setProgram(mProgram);
    }

private:
    std::shared_ptr<platform::gpu::Program3D> mProgram;
};

}  // namespace rendertest
