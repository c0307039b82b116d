// Buttons under the pointer: one click per press, only for a press and release on the same
// usable button; the pressed and disabled looks; scene bindings and code listeners; the topmost
// element takes the pointer and marks the press as over the UI.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "tests/platform/ui/UiTestScene.h"

using namespace Kavro;
using namespace Kavro::UiTest;

namespace {

// A scene behaviour with a handler that a button binding names.
class ClickProbe : public Component {
public:
    // Calls are kept in the order they arrive, so one list can show both that the handler and a
    // listener ran and which came first.
    std::vector<std::string> calls;
    void OnClick_Stage(int stage) { calls.push_back("stage " + std::to_string(stage)); }
};
// The binding finds the handler by the string given here, so it has to match the method name that
// the binding test sets.
KAVRO_REGISTER_TYPE(ClickProbe, "Test.ClickProbe")
    .Base<Component>()
    .Method("OnClick_Stage", &ClickProbe::OnClick_Stage);

// The members build the button before SetUp runs, and they initialise in declaration order:
// buttonNode has to stay above the image and button that are added to it.
class ButtonTest : public UiScene {
protected:
    // A 200 x 100 button in the middle of the screen (screen x 860..1060, y 490..590).
    Node* buttonNode = UiNode("Start", nullptr, {200, 100});
    Image* image = buttonNode->AddComponent<Image>();
    Button* button = buttonNode->AddComponent<Button>();
    int clicks = 0;

    void SetUp() override {
        // This counter is an ordinary code listener, so a test that calls RemoveAllListeners loses
        // it and clicks stays at 0 from then on.
        button->AddListener([this] { ++clicks; });
        Step(); // the first frame draws the button, so the pointer can find it
    }

    static constexpr Vector2 kOver = kCentre;
    // Still on the button, 10 pixels inside its right edge (1060) and its top edge (590); screen y
    // grows upwards here.
    static constexpr Vector2 kOverEdge{1050, 580};
    static constexpr Vector2 kOutside{300, 300};
};

// Each case replays a script of pointer events and frames on the same button. Events between two
// Frame steps arrive in the same frame, which is how the doubled and copied events are built.
TEST_F(ButtonTest, OneClickOnlyForAPressAndReleaseOnTheSameButton) {
    enum Op { Down, Up, Move, Frame };
    // The trailing underscore keeps this type from hiding the fixture's Step(), and the default
    // position lets a Frame step be written without one.
    struct Step_ {
        Op op;
        Vector2 at{};
    };
    struct Case {
        const char* name;
        std::vector<Step_> steps;
        int clicks;
    };
    const std::vector<Case> cases = {
        {"press and release over it", {{Down, kOver}, {Frame}, {Up, kOverEdge}, {Frame}}, 1},
        {"press and release within one frame", {{Down, kOver}, {Up, kOver}, {Frame}}, 1},
        {"press elsewhere, release over it",
         {{Down, kOutside}, {Frame}, {Move, kOver}, {Frame}, {Up, kOver}, {Frame}},
         0},
        {"press over it, release elsewhere", {{Down, kOver}, {Frame}, {Up, kOutside}, {Frame}}, 0},
        {"dragged out and back in before the release",
         {{Down, kOver}, {Frame}, {Move, kOutside}, {Frame}, {Move, kOver}, {Frame}, {Up, kOver}, {Frame}},
         1},
        {"doubled pointer-down events",
         {{Down, kOver}, {Down, kOver}, {Frame}, {Down, kOver}, {Frame}, {Up, kOver}, {Frame}},
         1},
        {"touch and its mouse copy in one frame",
         {{Down, kOver}, {Up, kOver}, {Down, kOver}, {Up, kOver}, {Frame}},
         1},
        {"a release with no press", {{Up, kOver}, {Frame}, {Up, kOver}, {Frame}}, 0},
        {"two taps",
         {{Down, kOver}, {Frame}, {Up, kOver}, {Frame}, {Down, kOver}, {Frame}, {Up, kOver}, {Frame}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        for (const Step_& s : c.steps) {
            switch (s.op) {
            case Down:
                // The local enumerators Down, Up and Move hide the fixture's methods of the same
                // names, so the calls are qualified with UiScene.
                UiScene::Down(s.at);
                break;
            case Up:
                UiScene::Up(s.at);
                break;
            case Move:
                UiScene::Move(s.at);
                break;
            case Frame:
                UiScene::Step();
                break;
            }
        }
        EXPECT_EQ(clicks, c.clicks);
        // Each script ends with a release and a frame, so no press may remain. A press left behind
        // would also leak into the next case.
        EXPECT_EQ(ui->PressedButton(), nullptr);
    }
}

TEST_F(ButtonTest, UnusableButtonsDoNotClickAndLookDimmed) {
    struct Case {
        const char* name;
        std::function<void()> disable, restore;
    };
    // The group sits on the canvas node, above the button, so its case shows that the button obeys
    // an ancestor and not only its own flag.
    CanvasGroup* group = canvasNode->AddComponent<CanvasGroup>();
    const std::vector<Case> cases = {
        {"not interactable", [&] { button->interactable = false; }, [&] { button->interactable = true; }},
        {"an alpha group above forbids it", [&] { group->interactable = false; },
         [&] { group->interactable = true; }},
        {"disabled component", [&] { button->SetEnabled(false); }, [&] { button->SetEnabled(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        c.disable();
        Tap(kOver);
        EXPECT_EQ(clicks, 0);
        // Calling Click() directly bypasses the pointer, so the button itself has to refuse and
        // report it by returning false.
        EXPECT_FALSE(button->Click());
        // The dimmed look is expected only while the component is enabled; the "disabled
        // component" case skips this check.
        if (button->Enabled()) {
            EXPECT_EQ(image->Tint(), button->disabledColor);
        }
        // The same button serves the next case, so each cause is undone first. The tap that
        // follows proves that this cause alone blocked the click.
        c.restore();
        Tap(kOver);
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(image->Tint(), button->normalColor);
    }

    // Made unusable while held: the release does not click.
    clicks = 0;
    Down(kOver);
    Step();
    // The press began while the button was usable, so only a check made at the release can stop
    // this click.
    button->interactable = false;
    Up(kOver);
    Step();
    EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, PressedTintWhileHeldOverIt) {
    Down(kOver);
    Step();
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(image->Tint(), button->pressedColor);
    // The tint reaches the drawn colour.
    const DrawCommand* quad = render->Frame().ByNode("Start").at(0);
    EXPECT_FLOAT_EQ(quad->vertices[0].color.r, button->pressedColor.r);
    // Leaving the button while holding changes only the look. The press is kept, so moving back
    // below brings the pressed tint again without a new pointer-down.
    Move(kOutside);
    Step();
    EXPECT_EQ(image->Tint(), button->normalColor);
    Move(kOver);
    Step();
    EXPECT_EQ(image->Tint(), button->pressedColor);
    Up(kOver);
    Step();
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(image->Tint(), button->normalColor);
}

TEST_F(ButtonTest, SceneBindingsRunBeforeCodeListeners) {
    ClickProbe* probe = engine.CreateNode("Lobby")->AddComponent<ClickProbe>();
    MethodBinding binding;
    binding.target = probe;
    binding.method = "OnClick_Stage";
    binding.args = {3};
    button->onClick.push_back(binding);
    // Removes the counting listener from SetUp but has to leave onClick alone: the binding was
    // added before this call and is still expected to run.
    button->RemoveAllListeners();
    button->AddListener([&] { probe->calls.push_back("listener"); });
    Tap(kOver);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"stage 3", "listener"}));
}

TEST_F(ButtonTest, AFailingHandlerIsLoggedAndTheFrameGoesOn) {
    LogCapture log;
    // Added after the counting listener, which is expected to have run even though this one
    // throws.
    button->AddListener([] { throw std::runtime_error("boom"); });
    Tap(kOver);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(log.Contains("boom"));
    // The second tap shows that the exception left neither a stuck press nor a button that no
    // longer answers.
    Tap(kOver);
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, TheTopmostElementTakesThePointer) {
    // A panel drawn over the button catches the press; one that lets the pointer through does not.
    Node* cover = UiNode("Cover", nullptr, {400, 400});
    Image* coverImage = cover->AddComponent<Image>();
    // The pointer finds what the last frame drew, so a frame has to pass after each change to the
    // cover before the next tap.
    Step();
    Tap(kOver);
    EXPECT_EQ(clicks, 0);
    coverImage->raycastTarget = false;
    Step();
    Tap(kOver);
    EXPECT_EQ(clicks, 1);
    coverImage->raycastTarget = true;
    // With raycastTarget back on, only the group's flag can let this press through, so the two
    // ways of passing the pointer on are tested apart.
    cover->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    Step();
    Tap(kOver);
    EXPECT_EQ(clicks, 2);

    // A label child of the button leads to the button.
    engine.DestroyImmediate(cover);
    // The label is centred on the button and drawn over it, so the tap hits the label's image
    // first. It has no Button of its own, so the click has to come from its parent.
    Node* label = UiNode("Label", buttonNode, {100, 50});
    label->AddComponent<Image>();
    Step();
    Tap(kCentre);
    EXPECT_EQ(clicks, 3);
}

TEST_F(ButtonTest, PressesOnAnyPointerTargetAreOverTheUI) {
    Node* panel = UiNode("Panel", nullptr, {300, 300}, {-600, 0}); // screen x 210..510, y 390..690
    panel->AddComponent<Image>();
    Step();
    struct Case {
        Vector2 at;
        bool overUI;
    };
    // The second point is the panel's centre (960 - 600 = 360). The panel has an image but no
    // button, so drawing a pointer target is enough to count as UI. The third point misses both
    // elements.
    for (const Case& c : {Case{kOver, true}, Case{{360, 540}, true}, Case{{1500, 200}, false}}) {
        Down(c.at);
        Step();
        EXPECT_EQ(input->PointerOverUI(), c.overUI) << c.at.x;
        // Only the press frame is marked.
        Step();
        EXPECT_FALSE(input->PointerOverUI());
        Up(c.at);
        Step();
    }
}

TEST_F(ButtonTest, ASmallButtonTakesPressesWithinTheMinimumTargetSize) {
    // The 200 x 100 button spans screen y 490..590; a 160 pixel target reaches y 460..620. Below
    // it a second button spans y 380..480, over the grown target's lower part.
    Node* nextNode = UiNode("Next", nullptr, {200, 100}, {0, -110});
    nextNode->AddComponent<Image>();
    int nextClicks = 0;
    nextNode->AddComponent<Button>()->AddListener([&] { ++nextClicks; });
    Node* dim = UiNode("Dim", nullptr, {1920, 1080});
    dim->AddComponent<Image>();
    dim->SetActive(false);
    Step();
    struct Case {
        const char* name;
        float minimum;
        Vector2 at;
        bool dimmed;
        int clicks, nextClicks;
    };
    // The button's top edge is y 590, so y 600 misses with no minimum, hits when the target
    // reaches 620, and y 625 misses again. At x 1070 nothing grows, because 200 pixels already
    // exceed 160. At y 475 both targets match and the button actually drawn there wins.
    const Case cases[] = {
        {"no minimum: only where it is drawn", 0, {960, 600}, false, 0, 0},
        {"just outside, within the minimum", 160, {960, 600}, false, 1, 0},
        {"beside it, where it is wider than the minimum already", 160, {1070, 540}, false, 0, 0},
        {"beyond the minimum", 160, {960, 625}, false, 0, 0},
        {"on the neighbour itself: the neighbour", 160, {960, 475}, false, 0, 1},
        {"under a dim drawn above both: nothing", 160, {960, 600}, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->SetMinimumTargetSize(c.minimum);
        dim->SetActive(c.dimmed);
        Step();
        clicks = 0;
        nextClicks = 0;
        Down(c.at);
        Step();
        // Has to be read before the release: the mark lasts only for the press frame, and the next
        // Step clears it.
        bool over = input->PointerOverUI();
        Up(c.at);
        Step();
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(nextClicks, c.nextClicks);
        EXPECT_EQ(over, c.clicks + c.nextClicks > 0 || c.dimmed) << "a press a control takes is over the UI";
    }
}

TEST_F(ButtonTest, ADestroyedButtonWhileHeldIsForgotten) {
    Down(kOver);
    Step();
    // The button pointer dangles from here on, so the checks below use only the counter and the
    // UI's own state.
    engine.DestroyImmediate(buttonNode);
    Up(kOver);
    Step();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(ui->PressedButton(), nullptr);
}

TEST_F(ButtonTest, RegisteredWithItsFields) {
    const TypeInfo* type = TypeRegistry::FindByFullName("Kavro.Button");
    ASSERT_NE(type, nullptr);
    for (const char* field :
         {"interactable", "targetGraphic", "normalColor", "pressedColor", "disabledColor", "onClick"})
        EXPECT_NE(type->FindField(field), nullptr) << field;
}

} // namespace
