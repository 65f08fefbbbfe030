#include "platform/NativeStage.h"

#include "platform/Gl.h"

#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "platform/Multitouch.h"
#include "tests/support/TestSupport.h"

class NativeStageTest : public testsupport::GlStageTest {};

TEST_F(NativeStageTest, ClearsRealContextAndReadsPixelsBack) {
    EXPECT_GE(epoxy_gl_version(), 33);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Mark the top-left pixel to check that rows come back top to bottom.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 63, 1, 1);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const auto image = mStage.readPixels();
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 64);
    EXPECT_EQ(image.argbAt(0, 0), 0xFF0000FFu);
    const uint32_t orange = image.argbAt(10, 10);
    EXPECT_EQ(orange >> 16, 0xFFFFu);
    EXPECT_NEAR(static_cast<int>((orange >> 8) & 0xFF), 128, 1);
    EXPECT_EQ(orange & 0xFF, 0u);
}

namespace {

GLuint compiledShader(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

}  // namespace

// Draws frames whose every draw changes a shader constant (a new state for
// the driver each time) and presents them; with `finish`, each frame is also
// waited for, so that nothing can stay queued in the driver whatever the
// present does. Prints how far resident memory rose over the frames after a
// warm-up, for PresentedFramesDoNotPileUpInTheDriver to read.
class PresentManyFramesTest : public NativeStageTest {
protected:
    void presentFrames(bool finish) {
        const GLuint program = glCreateProgram();
        const GLuint vs = compiledShader(GL_VERTEX_SHADER, R"(#version 330 core
        const vec2 corners[3] = vec2[3](vec2(-1, -1), vec2(1, -1), vec2(0, 1));
        void main() { gl_Position = vec4(corners[gl_VertexID] * 0.1, 0, 1); })");
        const GLuint fs = compiledShader(GL_FRAGMENT_SHADER, R"(#version 330 core
        uniform vec4 uConstants[128];
        uniform int uPick;
        out vec4 colour;
        void main() { colour = uConstants[uPick]; })");
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        ASSERT_TRUE(linked);
        GLuint vao = 0;
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glUseProgram(program);
        const GLint pick = glGetUniformLocation(program, "uPick");
        const auto frames = [&](int count) {
            for (int frame = 0; frame < count; ++frame) {
                glClear(GL_COLOR_BUFFER_BIT);
                for (int draw = 0; draw < 20; ++draw) {
                    glUniform1i(pick, draw);
                    glDrawArrays(GL_TRIANGLES, 0, 3);
                }
                mStage.present();
                if (finish) glFinish();
            }
        };
        frames(100);
        const long before = testsupport::processMemoryMb(0, "VmRSS:");
        frames(1500);
        const long grown = testsupport::processMemoryMb(0, "VmHWM:") - before;
        ASSERT_GE(before, 0);
        std::printf("grown %ld MB from %ld MB\n", grown, before);
        glUseProgram(0);
        glDeleteVertexArrays(1, &vao);
        glDeleteShader(vs);
        glDeleteShader(fs);
        glDeleteProgram(program);
    }
};

// Run by PresentedFramesDoNotPileUpInTheDriver in processes of their own.
TEST_F(PresentManyFramesTest, DISABLED_Presented) {
    presentFrames(false);
}
TEST_F(PresentManyFramesTest, DISABLED_PresentedAndFinished) {
    presentFrames(true);
}

namespace {

// The growth that a PresentManyFramesTest run in a process of its own
// prints; -1 (and a failure) when the run fails.
long grownInAProcessOfItsOwn(const std::string& test) {
    const std::string command = "LP_NUM_THREADS=0 /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_also_run_disabled_tests "
                                "--gtest_filter=PresentManyFramesTest." +
                                test + " 2>&1";
    FILE* child = popen(command.c_str(), "r");
    EXPECT_NE(child, nullptr);
    if (!child) return -1;
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, child)) output += buffer;
    const int status = pclose(child);
    long grown = -1;
    const auto at = output.find("grown ");
    if (at != std::string::npos) grown = std::strtol(output.c_str() + at + 6, nullptr, 10);
    const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                        output.find("[  PASSED  ] 1 test") != std::string::npos;
    EXPECT_TRUE(passed && grown >= 0) << output;
    return passed ? grown : -1;
}

}  // namespace

// A frame is drawn when it is presented, also on the headless surface whose
// swap does nothing: the driver must not keep frames of commands (and a
// copy of the shader constants of every draw) until its own buffers fill.
// 30,000 draws with 2 KB of constants each, piled up, hold over ten
// megabytes in the driver. The same frames, each waited for, are the
// baseline: what the allocator and any instrumentation of the build add
// shows in both runs alike, and only what the driver keeps back differs.
// The software driver's rasterizer threads are off in both processes, as
// their queue of frames in flight follows the machine's load.
TEST(NativeStagePresent, PresentedFramesDoNotPileUpInTheDriver) {
    const long baseline = grownInAProcessOfItsOwn("DISABLED_PresentedAndFinished");
    const long presented = grownInAProcessOfItsOwn("DISABLED_Presented");
    ASSERT_GE(baseline, 0);
    ASSERT_GE(presented, 0);
    // Half of what the piled-up frames hold.
    constexpr long kHeldBackMb = 5;
    EXPECT_LT(presented - baseline, kHeldBackMb)
        << "resident memory grew by " << presented << " MB over the presented frames, by "
        << baseline << " MB over the same frames each waited for";
}

TEST_F(NativeStageTest, InjectedInputReachesListenersByPriority) {
    std::vector<std::string> heard;
    mStage.addEventListener("mouseDown", [&](const platform::NativeEvent& e) {
        heard.push_back("low " + std::to_string(static_cast<int>(e.stageX)));
    });
    const int high = mStage.addEventListener(
        "mouseDown", [&](const platform::NativeEvent&) { heard.push_back("high"); }, 10);
    platform::NativeEvent down;
    down.type = "mouseDown";
    down.stageX = 12;
    mStage.post(down);
    EXPECT_TRUE(heard.empty());  // queued until the next pump
    mStage.pumpEvents();
    EXPECT_EQ(heard, (std::vector<std::string>{"high", "low 12"}));

    mStage.removeEventListener(high);
    heard.clear();
    mStage.post(down);
    mStage.pumpEvents();
    EXPECT_EQ(heard, (std::vector<std::string>{"low 12"}));
}

TEST_F(NativeStageTest, ResizeUpdatesStageSize) {
    platform::NativeEvent resize;
    resize.type = "resize";
    resize.stageX = 100;
    resize.stageY = 50;
    mStage.post(resize);
    mStage.pumpEvents();
    EXPECT_EQ(mStage.stageWidth(), 100);
    EXPECT_EQ(mStage.stageHeight(), 50);
}

namespace {

// Pushes an SDL event as a device would and collects what the stage makes
// of it.
std::vector<platform::NativeEvent> pumpPushed(platform::NativeStage& stage,
                                              std::vector<SDL_Event> events) {
    std::vector<platform::NativeEvent> heard;
    std::vector<int> tokens;
    for (const char* type : {"mouseDown", "mouseMove", "mouseUp", "touchBegin", "touchMove",
                             "touchEnd", "keyDown", "resize"})
        tokens.push_back(stage.addEventListener(
            type, [&](const platform::NativeEvent& e) { heard.push_back(e); }));
    for (SDL_Event& event : events) SDL_PushEvent(&event);
    stage.pumpEvents();
    for (int token : tokens) stage.removeEventListener(token);
    return heard;
}

SDL_Event buttonEvent(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event event{};
    event.button.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.which = which;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// "type id primary x,y pressure" of touch events, "type x,y" of mouse events.
std::vector<std::string> describe(const std::vector<platform::NativeEvent>& events) {
    std::vector<std::string> lines;
    for (const auto& e : events) {
        char line[96];
        if (e.type.starts_with("touch"))
            std::snprintf(line, sizeof line, "%s %d%s %g,%g %g", e.type.c_str(), e.touchPointID,
                          e.isPrimaryTouchPoint ? " primary" : "", e.stageX, e.stageY, e.pressure);
        else
            std::snprintf(line, sizeof line, "%s %g,%g", e.type.c_str(), e.stageX, e.stageY);
        lines.emplace_back(line);
    }
    return lines;
}

}  // namespace

TEST_F(NativeStageTest, KeysCarryTheRuntimesCodeAndTheLocationOfThePressedKey) {
    namespace Location = platform::KeyLocation;
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode sym;
        uint32_t keyCode;
        uint32_t location;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, SDLK_a, 'A', Location::STANDARD},
        {SDL_SCANCODE_7, SDLK_7, '7', Location::STANDARD},
        {SDL_SCANCODE_F1, SDLK_F1, 112, Location::STANDARD},
        {SDL_SCANCODE_F15, SDLK_F15, 126, Location::STANDARD},
        {SDL_SCANCODE_F16, SDLK_F16, 0, Location::STANDARD},  // beyond the runtime's keys
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 16, Location::LEFT},
        {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 16, Location::RIGHT},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 17, Location::RIGHT},
        {SDL_SCANCODE_LALT, SDLK_LALT, 18, Location::LEFT},
        {SDL_SCANCODE_LGUI, SDLK_LGUI, 15, Location::LEFT},
        {SDL_SCANCODE_RGUI, SDLK_RGUI, 15, Location::RIGHT},
        {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, 20, Location::STANDARD},
        {SDL_SCANCODE_INSERT, SDLK_INSERT, 45, Location::STANDARD},
        {SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, 144, Location::STANDARD},
        {SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, 145, Location::STANDARD},
        {SDL_SCANCODE_PAUSE, SDLK_PAUSE, 19, Location::STANDARD},
        {SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, 0, Location::STANDARD},
        {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 186, Location::STANDARD},
        {SDL_SCANCODE_EQUALS, SDLK_EQUALS, 187, Location::STANDARD},
        {SDL_SCANCODE_COMMA, SDLK_COMMA, 188, Location::STANDARD},
        {SDL_SCANCODE_MINUS, SDLK_MINUS, 189, Location::STANDARD},
        {SDL_SCANCODE_PERIOD, SDLK_PERIOD, 190, Location::STANDARD},
        {SDL_SCANCODE_SLASH, SDLK_SLASH, 191, Location::STANDARD},
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 192, Location::STANDARD},
        {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, 219, Location::STANDARD},
        {SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, 220, Location::STANDARD},
        {SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, 221, Location::STANDARD},
        {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, 222, Location::STANDARD},
        // Another layout's character the runtime has no code for: the code
        // of the key in that place (a German ö, a Russian ф).
        {SDL_SCANCODE_SEMICOLON, 0xF6, 186, Location::STANDARD},
        {SDL_SCANCODE_A, 0x444, 'A', Location::STANDARD},
        // The layout's meaning wins where the runtime names it: an AZERTY A.
        {SDL_SCANCODE_Q, SDLK_a, 'A', Location::STANDARD},
        {SDL_SCANCODE_KP_0, SDLK_KP_0, 96, Location::NUM_PAD},
        {SDL_SCANCODE_KP_1, SDLK_KP_1, 97, Location::NUM_PAD},
        {SDL_SCANCODE_KP_5, SDLK_KP_5, 101, Location::NUM_PAD},
        {SDL_SCANCODE_KP_9, SDLK_KP_9, 105, Location::NUM_PAD},
        {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, 106, Location::NUM_PAD},
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 107, Location::NUM_PAD},
        {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 109, Location::NUM_PAD},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 110, Location::NUM_PAD},
        {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, 111, Location::NUM_PAD},
        {SDL_SCANCODE_KP_EQUALS, SDLK_KP_EQUALS, 0, Location::NUM_PAD},
        // Num Lock off: the keypad's 4 is an arrow, still on the keypad.
        {SDL_SCANCODE_KP_4, SDLK_LEFT, 37, Location::NUM_PAD},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 13, Location::NUM_PAD},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 13, Location::STANDARD},
    };
    for (const Case& c : cases) {
        SDL_Event key{};
        key.key.type = SDL_KEYDOWN;
        key.key.keysym.scancode = c.scancode;
        key.key.keysym.sym = c.sym;
        const auto heard = pumpPushed(mStage, {key});
        const std::string name = std::string(SDL_GetScancodeName(c.scancode)) + " " +
                                 std::to_string(static_cast<long>(c.sym));
        ASSERT_EQ(heard.size(), 1u) << name;
        EXPECT_EQ(heard[0].keyCode, c.keyCode) << name;
        EXPECT_EQ(heard[0].keyLocation, c.location) << name;
    }
}

TEST_F(NativeStageTest, FingersBecomeTouchPointsAndThePrimaryOneTheMouse) {
    platform::Multitouch::inputMode("touchPoint");
    const auto heard =
        pumpPushed(mStage, {testsupport::fingerEvent(SDL_FINGERDOWN, 501, 0.25f, 0.5f, 0.5f),
                            testsupport::fingerEvent(SDL_FINGERDOWN, 502, 0.75f, 0.25f, 1.0f),
                            // SDL's own mouse made of the first finger: the stage makes its own.
                            buttonEvent(SDL_MOUSEBUTTONDOWN, 16, 32, SDL_TOUCH_MOUSEID),
                            testsupport::fingerEvent(SDL_FINGERMOTION, 501, 0.5f, 0.5f, 0.75f),
                            testsupport::fingerEvent(SDL_FINGERUP, 501, 0.5f, 0.5f, 0.0f),
                            // Joins the second finger after the primary one lifted: not primary.
                            testsupport::fingerEvent(SDL_FINGERDOWN, 503, 0.5f, 0.5f, 1.0f),
                            testsupport::fingerEvent(SDL_FINGERUP, 502, 0.75f, 0.25f, 0.0f),
                            testsupport::fingerEvent(SDL_FINGERUP, 503, 0.5f, 0.5f, 0.0f),
                            // A finger the stage never saw go down, then a fresh touch.
                            testsupport::fingerEvent(SDL_FINGERMOTION, 504, 0.1f, 0.1f, 1.0f),
                            testsupport::fingerEvent(SDL_FINGERDOWN, 501, 0.0f, 0.0f, 1.0f)});
    platform::Multitouch::inputMode("none");
    EXPECT_EQ(describe(heard), (std::vector<std::string>{
                                   "touchBegin 1 primary 16,32 0.5",
                                   "mouseDown 16,32",
                                   "touchBegin 2 48,16 1",
                                   "touchMove 1 primary 32,32 0.75",
                                   "mouseMove 32,32",
                                   "touchEnd 1 primary 32,32 0",
                                   "mouseUp 32,32",
                                   "touchBegin 3 32,32 1",
                                   "touchEnd 2 48,16 0",
                                   "touchEnd 3 32,32 0",
                                   "touchBegin 4 primary 0,0 1",
                                   "mouseDown 0,0",
                               }));

    // Without the touch point mode only the primary finger arrives, as the mouse.
    const auto mouseOnly =
        pumpPushed(mStage, {testsupport::fingerEvent(SDL_FINGERUP, 501, 0.0f, 0.0f, 0.0f),
                            testsupport::fingerEvent(SDL_FINGERDOWN, 601, 0.5f, 0.25f, 1.0f),
                            testsupport::fingerEvent(SDL_FINGERDOWN, 602, 0.25f, 0.25f, 1.0f),
                            testsupport::fingerEvent(SDL_FINGERUP, 601, 0.5f, 0.25f, 1.0f)});
    EXPECT_EQ(describe(mouseOnly),
              (std::vector<std::string>{"mouseUp 0,0", "mouseDown 32,16", "mouseUp 32,16"}));
}

TEST_F(NativeStageTest, ScaleModeAndAlignmentPlaceTheContentInTheWindow) {
    EXPECT_EQ(mStage.scaleMode(), "noScale");
    EXPECT_EQ(mStage.align(), "TL");
    EXPECT_THROW(mStage.scaleMode("stretch"), platform::ArgumentError);
    for (const auto& [given, kept] : std::vector<std::pair<std::string, std::string>>{
             {"", ""}, {"LT", "TL"}, {"br", "BR"}, {"R", "R"}, {"TB", ""}, {"xTx", "T"}}) {
        mStage.align(given);
        EXPECT_EQ(mStage.align(), kept) << given;
    }

    // The window doubles its width; the stage was made 64 × 64.
    SDL_SetWindowSize(mStage.window(), 128, 64);
    struct Case {
        const char* mode;
        const char* align;
        platform::ContentPlacement placement;
        int stageWidth;
    };
    const Case cases[] = {
        {"noScale", "TL", {0, 0, 1, 1}, 128},   {"noScale", "", {32, 0, 1, 1}, 128},
        {"showAll", "", {32, 0, 1, 1}, 64},     {"showAll", "R", {64, 0, 1, 1}, 64},
        {"exactFit", "BR", {0, 0, 2, 1}, 64},   {"noBorder", "T", {0, 0, 2, 2}, 64},
        {"noBorder", "BR", {0, -64, 2, 2}, 64},
    };
    bool first = true;
    for (const Case& c : cases) {
        mStage.scaleMode(c.mode);
        mStage.align(c.align);
        // Scaled, the stage keeps its size and hears of no resize.
        const auto heard = pumpPushed(mStage, {});
        if (first) {
            EXPECT_EQ(describe(heard), (std::vector<std::string>{"resize 128,64"}));
            first = false;
        }
        const std::string name = std::string(c.mode) + " \"" + c.align + "\"";
        EXPECT_EQ(mStage.windowWidth(), 128) << name;
        EXPECT_EQ(mStage.stageWidth(), c.stageWidth) << name;
        EXPECT_EQ(mStage.stageHeight(), 64) << name;
        const platform::ContentPlacement p = mStage.contentPlacement();
        EXPECT_EQ(std::vector<double>({p.x, p.y, p.scaleX, p.scaleY}),
                  std::vector<double>(
                      {c.placement.x, c.placement.y, c.placement.scaleX, c.placement.scaleY}))
            << name;
    }

    // The mouse and the fingers arrive in stage pixels.
    mStage.scaleMode("showAll");
    mStage.align("");
    platform::Multitouch::inputMode("touchPoint");
    const auto pointer =
        pumpPushed(mStage, {buttonEvent(SDL_MOUSEBUTTONDOWN, 40, 10),
                            testsupport::fingerEvent(SDL_FINGERDOWN, 1, 0.75f, 0.5f, 1.0f),
                            testsupport::fingerEvent(SDL_FINGERUP, 1, 0.75f, 0.5f, 1.0f)});
    platform::Multitouch::inputMode("none");
    EXPECT_EQ(describe(pointer),
              (std::vector<std::string>{"mouseDown 8,10", "touchBegin 1 primary 64,32 1",
                                        "mouseDown 64,32", "touchEnd 1 primary 64,32 1",
                                        "mouseUp 64,32"}));
}
