/*
 * Drives ConfirmDialog and InputDialog through the UiTest fixture's engine and a queue of native
 * events: taps at stage coordinates, key and text events posted and then pumped, then checks on
 * layout, the native text input and the DONE answers. listen() stores every DONE payload in
 * `answers` as std::any: a bool from the confirm dialog, the typed string on DONE or Enter, and an
 * empty value on CANCEL. Several tests add a second DONE listener that fires another button,
 * presses Enter or drops the dialog while the answer is being heard. These checks show that only
 * one answer comes out and that nothing breaks.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/ConfirmDialog.h"
#include "components/InputDialog.h"
#include "components/NativeText.h"
#include "components/UIEvents.h"
#include "engine/assets/text/TextField.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/Quad.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/events/Event.h"
#include "engine/widgets/Button.h"
#include "platform/NativeStage.h"
#include "tests/components/UiFixture.h"

using platform::Function;
using ui::UIEvents;
using ui::components::ConfirmDialog;
using ui::components::InputDialog;

namespace {

class DialogTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A fatal failure in the base setup leaves no usable stage, so nothing is added to it.
        if (HasFatalFailure()) return;
        // Something already on the stage: the dialogs go on top of it.
        stage().addChild(std::make_shared<engine::display::Quad>(320, 480, 0x336699));
    }
    template <class Dialog>
    void listen(Dialog& dialog) {
        dialog.addEventListener(
            UIEvents::DONE,
            Function([this](engine::events::Event*, std::any data) { answers.push_back(data); }));
    }
    // Taps at a button's center, from its position plus half its size, so the hit lands inside it
    // whatever its size.
    static double centerX(engine::display::Button& b) { return b.x() + b.width() / 2; }
    static double centerY(engine::display::Button& b) { return b.y() + b.height() / 2; }
    void tapButton(engine::display::Button& b) { tap(centerX(b), centerY(b)); }

    // Posts one TEXT_INPUT event and pumps at once, so the text has arrived when the call returns.
    void type(const std::string& text) {
        platform::NativeEvent event;
        event.type = platform::NativeEventType::TEXT_INPUT;
        event.text = text;
        mNative.post(event);
        mNative.pumpEvents();
    }
    // Posts the down and the up event before a single pump, so a whole key press arrives in one
    // pump.
    void key(uint32_t code) {
        for (const char* phase :
             {platform::NativeEventType::KEY_DOWN, platform::NativeEventType::KEY_UP}) {
            platform::NativeEvent event;
            event.type = phase;
            event.keyCode = code;
            mNative.post(event);
        }
        mNative.pumpEvents();
    }

    std::vector<std::any> answers;
};

// On the 320-wide stage a 240-wide panel sits at (320 − 240) / 2 = 40. Two 96-wide buttons with a
// 6-point gap span 198 points, so the left one starts at 160 − 99 = 61 and the right one at 61 +
// 96 + 6 = 163.
TEST_F(DialogTest, ConfirmDialogLayout) {
    auto dialog = ConfirmDialog::create(*mEngine, assets(), "REALLY?", "RESET", "CANCEL");
    EXPECT_EQ(stage().getChildAt(-1), dialog);
    EXPECT_DOUBLE_EQ(dialog->window()->x(), 40);  // the panel is 240 wide
    EXPECT_DOUBLE_EQ(dialog->window()->y(), 150);
    EXPECT_DOUBLE_EQ(dialog->textField()->x(), 62);
    EXPECT_DOUBLE_EQ(dialog->textField()->y(), 174);
    EXPECT_EQ(dialog->textField()->hAlign(), "left");
    EXPECT_EQ(dialog->textField()->vAlign(), "top");
    EXPECT_DOUBLE_EQ(dialog->buttonOk()->x(), 61);  // buttons are 96 wide
    EXPECT_DOUBLE_EQ(dialog->buttonCancel()->x(), 163);
    EXPECT_DOUBLE_EQ(dialog->buttonOk()->y(), 246);
    EXPECT_EQ(dialog->buttonOk()->text(), "RESET");
    EXPECT_EQ(dialog->buttonCancel()->fontColor(), 0x151515u);
    // destroy takes the dialog off the stage as well.
    dialog->destroy();
    EXPECT_EQ(dialog->parent(), nullptr);
}

TEST_F(DialogTest, ConfirmDialogAnswersOnceAfterItsButtons) {
    auto dialog = ConfirmDialog::create(*mEngine, assets(), "REALLY?", "YES", "NO");
    listen(*dialog);
    // Taps away from the buttons must not close the dialog or answer.
    tap(10, 10);    // the dimmed area answers nothing
    tap(160, 200);  // nor does the window
    EXPECT_TRUE(answers.empty());

    // While its own answer is heard the dialog is still there; a second
    // button firing in the same moment answers nothing.
    auto cancel = dialog->buttonCancel();
    bool intactDuringAnswer = false;
    // This listener runs after listen()'s one, while the answer is being heard. It records whether
    // the dialog is still on the stage with its five children, then fires CANCEL as though in the
    // same moment.
    dialog->addEventListener(UIEvents::DONE, Function([&] {
                                 intactDuringAnswer =
                                     dialog->parent() == &stage() && dialog->numChildren() == 5;
                                 cancel->dispatchEventWith("triggered", true);
                             }));
    tapButton(*dialog->buttonOk());
    // Still one answer, true for OK; once the answer has been heard the dialog has left the stage
    // and dropped its children.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(std::any_cast<bool>(answers[0]));
    EXPECT_TRUE(intactDuringAnswer);
    EXPECT_EQ(dialog->parent(), nullptr);
    EXPECT_EQ(dialog->numChildren(), 0);

    auto second = ConfirmDialog::create(*mEngine, assets(), "AGAIN?", "YES", "NO");
    listen(*second);
    // A listener that takes the dialog down itself does no harm.
    second->addEventListener(UIEvents::DONE, Function([&] { second->removeFromParent(true); }));
    // CANCEL answers false, and the second listener removing the dialog again leaves it detached
    // without an error.
    tapButton(*second->buttonCancel());
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(std::any_cast<bool>(answers[1]));
    EXPECT_EQ(second->parent(), nullptr);
}

// The 200-wide frame sits at (320 − 200) / 2 = 60. The buttons swap sides compared with the
// confirm dialog: CANCEL on the left at 61 and DONE on the right at 163.
TEST_F(DialogTest, InputDialogLayoutAndInput) {
    auto dialog = InputDialog::create(*mEngine, assets(), "ENTER YOUR NAME", "Ann");
    EXPECT_EQ(stage().getChildAt(-1), dialog);
    EXPECT_DOUBLE_EQ(dialog->window()->y(), 70);
    EXPECT_DOUBLE_EQ(dialog->textFieldFrame()->x(), 60);  // the frame is 200 wide
    EXPECT_DOUBLE_EQ(dialog->textFieldFrame()->y(), 120);
    EXPECT_DOUBLE_EQ(dialog->buttonOk()->x(), 163);
    EXPECT_EQ(dialog->buttonOk()->text(), "DONE");
    EXPECT_DOUBLE_EQ(dialog->buttonCancel()->x(), 61);
    EXPECT_EQ(dialog->buttonCancel()->text(), "CANCEL");
    EXPECT_DOUBLE_EQ(dialog->buttonOk()->y(), 166);

    // The text input is a native control on the engine's native overlay, not on the stage, and it
    // must be that overlay's top child.
    auto& input = dialog->nativeText()->stageText();
    EXPECT_EQ(mEngine->nativeOverlay().getChildAt(-1), dialog->nativeText());
    // The input is inset 5 points on each side of the frame: 60 + 5 = 65 and 200 − 10 = 190.
    EXPECT_EQ(input.viewPort().x, 65);
    EXPECT_EQ(input.viewPort().width, 190);
    // The line's size and height follow the frame (the screenshot test
    // checks that the whole name shows in it).
    EXPECT_LE(input.fontSize(), 20);
    EXPECT_NEAR(input.viewPort().y + input.viewPort().height / 2, 134, 3);
    EXPECT_EQ(input.maxChars(), 30);
    EXPECT_EQ(input.color(), 0x151515u);
    EXPECT_EQ(input.returnKeyLabel(), "done");
    EXPECT_EQ(input.text(), "Ann");
    // Anchor and active index both at 3 put the caret after "Ann" with nothing selected.
    EXPECT_EQ(input.selectionAnchorIndex(), 3);
    EXPECT_EQ(input.selectionActiveIndex(), 3);
    EXPECT_TRUE(input.hasFocus());
    dialog->destroy();
    // destroy disposes the native input and leaves the overlay empty.
    EXPECT_TRUE(input.disposed());
    EXPECT_EQ(mEngine->nativeOverlay().numChildren(), 0);
}

TEST_F(DialogTest, InputDialogTakesOnlyKeysPressedAfterItOpened) {
    // Posts a key event and, when text is given, the TEXT_INPUT it would produce, then pumps both
    // together.
    const auto send = [&](const char* type, uint32_t code, const std::string& text = "") {
        platform::NativeEvent event;
        event.type = type;
        event.keyCode = code;
        mNative.post(event);
        if (!text.empty()) {
            event.type = platform::NativeEventType::TEXT_INPUT;
            event.text = text;
            mNative.post(event);
        }
        mNative.pumpEvents();
    };
    using platform::NativeEventType::KEY_DOWN, platform::NativeEventType::KEY_UP;
    // Steering and thrust still held when the run ends, and Enter too.
    send(KEY_DOWN, 'D');
    send(KEY_DOWN, platform::Keyboard::SPACE);
    send(KEY_DOWN, platform::Keyboard::ENTER);
    auto dialog = InputDialog::create(*mEngine, assets(), "ENTER YOUR NAME", "");
    listen(*dialog);
    // With D and Space held from before the dialog opened, their repeated key-downs and text must
    // not reach the input. Releasing the Enter held from before must not answer either.
    for (int i = 0; i < 4; ++i) {
        send(KEY_DOWN, 'D', "d");
        send(KEY_DOWN, platform::Keyboard::SPACE, " ");
    }
    send(KEY_UP, platform::Keyboard::ENTER);
    EXPECT_EQ(dialog->nativeText()->text(), "");
    EXPECT_TRUE(answers.empty()) << "an Enter held from before answers nothing";
    // Q is pressed only after the dialog opened, so its text is taken. D is still held from
    // before, so its repeat adds nothing, and a full Enter press answers "Q".
    send(KEY_DOWN, 'Q', "Q");
    send(KEY_UP, 'Q');
    send(KEY_DOWN, 'D', "d");
    key(platform::Keyboard::ENTER);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(std::any_cast<std::string>(answers[0]), "Q");
    // Releases D and Space, the last keys still held.
    send(KEY_UP, 'D');
    send(KEY_UP, platform::Keyboard::SPACE);
}

TEST_F(DialogTest, InputDialogAnswers) {
    // Enter answers with the typed text.
    auto dialog = InputDialog::create(*mEngine, assets(), "ENTER YOUR NAME", "");
    listen(*dialog);
    type("PILOT");
    key(platform::Keyboard::ENTER);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(std::any_cast<std::string>(answers[0]), "PILOT");
    EXPECT_EQ(dialog->parent(), nullptr);
    // A second Enter after the dialog has answered adds no answer.
    key(platform::Keyboard::ENTER);
    EXPECT_EQ(answers.size(), 1u);

    // CANCEL after typing answers with nothing; at most 30 characters.
    dialog = InputDialog::create(*mEngine, assets(), "ENTER YOUR NAME", "");
    listen(*dialog);
    // 40 characters are typed and the input keeps the first 30, its maxChars.
    type(std::string(40, 'W'));
    EXPECT_EQ(dialog->nativeText()->text(), std::string(30, 'W'));
    // The tap on the dimmed area neither cancels nor answers; only the CANCEL button does.
    tap(10, 10);
    tapButton(*dialog->buttonCancel());
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[1].has_value());

    // DONE at once with an empty preset: an empty text. The dialog stays
    // whole while its answer is heard, and a button or Enter firing in that
    // moment answers nothing more.
    dialog = InputDialog::create(*mEngine, assets(), "ENTER YOUR NAME", "");
    listen(*dialog);
    bool intactDuringAnswer = false;
    // Records whether the dialog and its native input are still shown while the answer is heard,
    // then fires CANCEL and presses Enter during that answer; the count must stay at three.
    dialog->addEventListener(UIEvents::DONE, Function([&] {
                                 intactDuringAnswer = dialog->parent() == &stage() &&
                                                      dialog->nativeText()->isOnStage();
                                 dialog->buttonCancel()->dispatchEventWith("triggered", true);
                                 key(platform::Keyboard::ENTER);
                             }));
    tapButton(*dialog->buttonOk());
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(std::any_cast<std::string>(answers[2]), "");
    EXPECT_TRUE(intactDuringAnswer);
    EXPECT_EQ(dialog->parent(), nullptr);

    // Dropped by its caller inside its own answer: still one answer, no harm.
    dialog = InputDialog::create(*mEngine, assets(), "ENTER YOUR NAME", "X");
    listen(*dialog);
    // Dropping the dialog's last pointer inside its own answer must still leave one answer and an
    // empty native overlay.
    dialog->addEventListener(UIEvents::DONE, Function([&] { dialog.reset(); }));
    key(platform::Keyboard::ENTER);
    EXPECT_EQ(answers.size(), 4u);
    EXPECT_EQ(dialog, nullptr);
    EXPECT_EQ(mEngine->nativeOverlay().numChildren(), 0);
}

TEST_F(DialogTest, InputDialogPlacesTheInputInPixels) {
    // Two back-buffer pixels per point.
    mEngine->viewPort(engine::geom::Rectangle(0, 0, 640, 960));
    ASSERT_DOUBLE_EQ(mEngine->contentScaleFactor(), 2);
    auto dialog = InputDialog::create(*mEngine, assets(), "ENTER YOUR NAME", "");
    const auto& input = dialog->nativeText()->stageText();
    EXPECT_EQ(input.viewPort().width, 380);
    EXPECT_EQ(input.viewPort().x, 130);
    EXPECT_NEAR(input.viewPort().y + input.viewPort().height / 2, 268, 6);
    EXPECT_LE(input.fontSize(), 40);
    EXPECT_GE(input.fontSize(), 32);
    dialog->destroy();
}

}  // namespace
