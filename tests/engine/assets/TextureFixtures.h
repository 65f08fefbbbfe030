#pragma once

#include <gtest/gtest.h>

#include <any>
#include <map>
#include <memory>
#include <string>

#include "engine/assets/textures/EngineAccess.h"
#include "engine/scene/events/EventDispatcher.h"
#include "platform/gpu/FakeContext3D.h"

namespace assetstest {

// Stands in for the engine object: a context, a profile, a content scale
// factor and the "context3DCreate" announcement, installed as the textures'
// view of the engine for the life of the fixture.
class TestEngine : public engine::events::EventDispatcher {
public:
    explicit TestEngine(std::shared_ptr<platform::gpu::Context3D> context)
        : mContext(std::move(context)) {
        engine::textures::EngineAccess::Hooks hooks;
        hooks.context = [this] { return mContext; };
        hooks.profile = [this] { return mProfile.empty() ? mContext->profile() : mProfile; };
        hooks.contentScaleFactor = [this] { return mContentScaleFactor; };
        hooks.handleLostContext = [this] { return mHandleLostContext; };
        hooks.addEventListener = [this](const std::string& type, const platform::Function& f) {
            addEventListener(type, f);
        };
        hooks.removeEventListener = [this](const std::string& type, const platform::Function& f) {
            removeEventListener(type, f);
        };
        hooks.contextData = [this]() -> std::map<std::string, std::any>& { return mContextData; };
        engine::textures::EngineAccess::install(std::move(hooks));
    }
    ~TestEngine() override { engine::textures::EngineAccess::uninstall(); }

    // A new context replaces a lost one and is announced.
    void restore(std::shared_ptr<platform::gpu::Context3D> context) {
        mContext = std::move(context);
        mContextData.clear();
        dispatchEventWith("context3DCreate");
    }

    std::shared_ptr<platform::gpu::Context3D> mContext;
    std::string mProfile;  // empty: the context's
    double mContentScaleFactor = 1.0;
    bool mHandleLostContext = true;
    std::map<std::string, std::any> mContextData;
};

// Textures over a recording fake context.
class FakeTextureTest : public ::testing::Test {
protected:
    std::shared_ptr<platform::gpu::FakeContext3D> newContext(const std::string& profile) {
        return std::make_shared<platform::gpu::FakeContext3D>(profile);
    }
    std::shared_ptr<platform::gpu::FakeContext3D> mContext = newContext("baseline");
    TestEngine mEngine{mContext};

    int countCalls(const std::string& prefix) const {
        int n = 0;
        for (const auto& line : mContext->calls())
            if (line.rfind(prefix, 0) == 0) ++n;
        return n;
    }
};

}  // namespace assetstest
