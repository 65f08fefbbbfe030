#pragma once

#include <gtest/gtest.h>

#include <any>
#include <map>
#include <memory>
#include <string>

#include "engine/render/core/Engine.h"
#include "engine/scene/events/EventDispatcher.h"
#include "platform/gpu/FakeContext3D.h"

namespace assetstest {

// Stands in for the engine object for the life of the fixture: a context, a
// profile, a content scale factor and the "context3DCreate" announcement.
class TestEngine : public engine::events::EventDispatcher {
public:
    explicit TestEngine(std::shared_ptr<platform::gpu::Context3D> context)
        : mContext(std::move(context)) {
        engine::core::Engine::StandIn standIn;
        standIn.context = [this] { return mContext; };
        standIn.profile = [this] { return mProfile.empty() ? mContext->profile() : mProfile; };
        standIn.contentScaleFactor = [this] { return mContentScaleFactor; };
        standIn.addEventListener = [this](const std::string& type, const platform::Function& f) {
            addEventListener(type, f);
        };
        standIn.removeEventListener = [this](const std::string& type, const platform::Function& f) {
            removeEventListener(type, f);
        };
        standIn.contextData = [this]() -> std::map<std::string, std::any>& { return mContextData; };
        engine::core::Engine::standIn(std::move(standIn));
    }
    ~TestEngine() override {
        engine::core::Engine::standIn(std::nullopt);
        engine::core::Engine::handleLostContext(true);
    }

    // A new context replaces a lost one and is announced.
    void restore(std::shared_ptr<platform::gpu::Context3D> context) {
        mContext = std::move(context);
        mContextData.clear();
        dispatchEventWith("context3DCreate");
    }

    std::shared_ptr<platform::gpu::Context3D> mContext;
    std::string mProfile;  // empty: the context's
    double mContentScaleFactor = 1.0;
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
