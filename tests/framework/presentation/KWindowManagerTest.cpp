// The window manager over the shipped window templates, headless: windows load once and are
// found again by class, open, toggle, hide and destroy; a window class without a template;
// the message box's answer through the event hub (once); the loading window's progress; button
// locks that run out, are unlocked when a request fails, or overlap; the fade; list items; and
// the message box as a picture.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/KEventHandler.h"
#include "framework/presentation/KAssetManager.h"
#include "framework/presentation/KListItem_base.h"
#include "framework/presentation/KSoundManager.h"
#include "framework/presentation/KWindowManager.h"
#include "framework/presentation/KWindow_Loading.h"
#include "framework/presentation/KWindow_MessageBox.h"
#include "platform/audio/AudioSystem.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/RecordingAudioDevice.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/resources/Resources.h"
#include "platform/scene/NodeTemplate.h"
#include "platform/scene/SceneFile.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "tests/framework/presentation/PresentationProbes.h"
#include "tests/platform/backend/GoldenImage.h"
#include "tests/support/GameAssets.h"

namespace Kavro::Tests {

// A window class that has no template among the resources.
class TemplatelessWindow : public KWindow_base {};
// One whose template (in its own folder) lacks the class on its root.
class MislabelledWindow : public KWindow_base {
public:
    // The folder part of the template's path: the message expected below names
    // Gui/MislabelledWindow.template.
    static std::string GuiPath() { return "Gui/"; }
};
class ListRow : public KListItem_base {
public:
    // Tells the rows apart, so the list test can check both their order and which of them were
    // removed.
    int number = 0;
};

KAVRO_REGISTER_TYPE(TemplatelessWindow, "Kavro.Tests.TemplatelessWindow").Base<KWindow_base>();
KAVRO_REGISTER_TYPE(MislabelledWindow, "Kavro.Tests.MislabelledWindow").Base<KWindow_base>();
// The row template in the list test names this type as a string, so the two spellings must stay
// the same.
KAVRO_REGISTER_TYPE(ListRow, "Kavro.Tests.ListRow").Base<KListItem_base>().Field("number", &ListRow::number);

namespace {

// The manager as the application scene authors it: windows on one canvas, a second canvas
// above them, and the fade over both.
constexpr const char* kManagerScene = R"({"roots": [
  {"name": "Main Camera", "components": [{"type": "Kavro.Camera", "fields": {"backgroundColor": "#EAF4FB"}}]},
  {"name": "SoundManager", "components": [{"type": "Kavro.KSoundManager"}]},
  {"name": "KWindowManager",
   "components": [{"type": "Kavro.KWindowManager", "fields": {
      "BaseCanvas": {"node": "KWindowManager/BaseCanvas", "component": "Kavro.Canvas"},
      "PostCanvas": {"node": "KWindowManager/PostCanvas", "component": "Kavro.Canvas"},
      "_fade_image": {"node": "KWindowManager/FadeCanvas/Fade", "component": "Kavro.Image"}}}],
   "children": [
     {"name": "BaseCanvas", "components": [{"type": "Kavro.Canvas", "fields": {"sortingOrder": 50}}]},
     {"name": "PostCanvas", "components": [{"type": "Kavro.Canvas", "fields": {"sortingOrder": 60}}]},
     {"name": "FadeCanvas", "components": [{"type": "Kavro.Canvas", "fields": {"sortingOrder": 90}}],
      "children": [{"name": "Fade", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                    "components": [{"type": "Kavro.Image", "fields": {"color": "#FFFFFF00"}}]}]}]}
]})";

class KWindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::SetRoots({SourceAssets(), PresentationFixtures()});
        // The asset cache is static and outlives the engine of a single test, so it is emptied
        // before and after each one; otherwise a test could be handed what an earlier one had
        // loaded.
        KAssetManager::ReleaseCachingAssets();
        HeadlessBackend::InstallSystems(engine);
        backend.Step();
        auto scene = SceneFile::FromJson(kManagerScene, "KWindowManagerTest.scene");
        ASSERT_NE(scene, nullptr);
        // Creates the nodes in the engine, the manager among them. Instance() is asked only after
        // this, so that it has an authored manager to find.
        scene->Instantiate(engine);
        manager = KWindowManager::Instance();
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(manager->GetNode().Name(), "KWindowManager")
            << "the authored manager is found, not a new one";
        // InstallSystems has set up the audio system here, so the device is fetched from the
        // engine instead of being kept at creation.
        device = dynamic_cast<RecordingAudioDevice*>(engine.GetSystem<AudioSystem>()->Device());
    }
    void TearDown() override {
        // Comes first, so that no read is still running on the worker when the cache and the roots
        // are taken away.
        Resources::WaitForPendingReads();
        KAssetManager::ReleaseCachingAssets();
        Resources::SetRoots({});
    }

    // Runs frames until the task completes (template reads finish on the worker).
    template <class T>
    T Await(const Task<T>& task) {
        EXPECT_TRUE(backend.RunUntil(
            [&] {
                // Waiting for the disk before each check keeps the number of frames needed from
                // depending on how fast the files are read.
                Resources::WaitForPendingReads();
                return task.IsCompleted();
            },
            600));
        return task.Result();
    }
    // ShowMessageBox returns before the window is there; the task from PendingMessageBox says when
    // it is. The result is the manager's one box, so a pointer from an earlier showing stays good.
    KWindow_MessageBox* ShowAndWait(eMessageBoxType type, const std::string& text,
                                    KWindowManager::MessageBoxCallback f = nullptr) {
        manager->ShowMessageBox(type, text, std::move(f));
        Await(manager->PendingMessageBox());
        backend.Step(); // drawn once, so the pointer can find its buttons
        return manager->MessageBox();
    }
    static std::vector<Button*> Interactable(KWindow_base* window, bool expected) {
        std::vector<Button*> out;
        // With false, buttons on hidden nodes are left out: a YESNO box yields 2, although it has
        // an OK button as well.
        for (Button* b : window->GetNode().GetComponentsInChildren<Button>(false))
            if (b->interactable == expected) out.push_back(b);
        return out;
    }

    // The backend is built from the engine, so the engine must be declared before it; members are
    // destroyed in reverse order, which keeps the engine alive for as long as the backend.
    Engine engine;
    HeadlessBackend backend{engine};
    // Exists before SetUp runs, so the log counts in the tests also cover what setting up the
    // scene has logged.
    LogCapture log;
    KWindowManager* manager = nullptr;
    RecordingAudioDevice* device = nullptr;
};

TEST(KWindowManagerSingletonTest, TwoManagersInTheSceneAreReportedOnceAndTheFirstIsUsed) {
    Engine engine;
    LogCapture log;
    KWindowManager* first = engine.CreateNode("First")->AddComponent<KWindowManager>();
    engine.CreateNode("Second")->AddComponent<KWindowManager>();
    EXPECT_EQ(KWindowManager::Instance(), first);
    // Asked a second time on purpose: the answer is the same and the error below is still counted
    // once.
    EXPECT_EQ(KWindowManager::Instance(), first);
    EXPECT_EQ(log.Count(LogLevel::Error, "There is more than one KWindowManager in the scene."), 1);
    EXPECT_EQ(first->GetBaseCanvas(), nullptr) << "no canvas on its node, none set";
}

TEST_F(KWindowManagerTest, WindowsLoadOnceKeepTheirOrderAndReopenOnTop) {
    KWindow_Loading* loading = Await(manager->OpenWindowAsync<KWindow_Loading>(100, 50));
    ASSERT_NE(loading, nullptr);
    KWindow_MessageBox* box = Await(manager->OpenWindowAsync<KWindow_MessageBox>(0, 0));
    ASSERT_NE(box, nullptr);
    Node* base = &manager->GetBaseCanvas()->GetNode();
    EXPECT_EQ(loading->GetNode().Parent(), base);
    // The last child is the one on top, so opening a window also puts it above the others.
    EXPECT_EQ(base->Children().back(), &box->GetNode());

    // Changed here so that the scale of 1 checked after reopening can only come from a reset.
    loading->GetNode().GetTransform().SetLocalScale({2, 2, 1});
    KWindow_Loading* again = Await(manager->OpenWindowAsync<KWindow_Loading>(-30, 20));
    EXPECT_EQ(again, loading) << "found, not loaded a second time";
    // Windows() keeps the loading order, while the order of the canvas's children is the stacking
    // order. Reopening changes the second and leaves the first alone.
    EXPECT_EQ(manager->Windows(), (std::vector<KWindow_base*>{loading, box})) << "loading order";
    EXPECT_EQ(base->Children().back(), &loading->GetNode()) << "brought to the top";
    EXPECT_EQ(loading->LayoutRect()->AnchoredPosition(), (Vector2{-30, 20}));
    EXPECT_EQ(loading->GetNode().GetTransform().LocalScale(), (Vector3{1, 1, 1}));
    // Both windows match the base class. Loading comes first in the loading order, and it would do
    // so even if the box were on top.
    EXPECT_EQ(manager->FindWindow<KWindow_base>(), loading) << "the first window of the class or derived";

    // Full screen: the window's rectangle is the surface's.
    KWindow_Loading* full = Await(manager->OpenWindowAsync<KWindow_Loading>(true));
    EXPECT_EQ(full->LayoutRect()->Size(), manager->GetBaseCanvas()->GetRectTransform().Size());
}

TEST_F(KWindowManagerTest, AClassWithoutATemplateOpensNothingAndSaysSo) {
    // A window that does open comes first, so the later count of 1 shows that the failures neither
    // added to the list nor took from it.
    Await(manager->OpenWindowAsync<KWindow_Loading>(0, 0));
    TemplatelessWindow* none = Await(manager->OpenWindowAsync<TemplatelessWindow>(0, 0));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "[Error]Cant Found Window-TemplatelessWindow"), 1);
    EXPECT_EQ(manager->Windows().size(), 1u);
    EXPECT_FALSE(manager->IsOpend<TemplatelessWindow>());
    // A template without the class on its root: nothing of it is left behind.
    EXPECT_EQ(Await(manager->OpenWindowAsync<MislabelledWindow>(0, 0)), nullptr);
    EXPECT_TRUE(log.Contains("the template Gui/MislabelledWindow.template has no MislabelledWindow"));
    EXPECT_EQ(log.Count(LogLevel::Error, "[Error]Cant Found Window-MislabelledWindow"), 1);
    // The copy made from the template is given up when the class is not found on it, and its node
    // goes with the next frame.
    backend.Step();
    EXPECT_EQ(engine.FindNode("MislabelledWindow"), nullptr);
    EXPECT_EQ(manager->Windows().size(), 1u);

    // Started without waiting, the same.
    manager->OpenWindow<TemplatelessWindow>();
    backend.RunUntil(
        [&] { return log.Count(LogLevel::Error, "[Error]Cant Found Window-TemplatelessWindow") == 2; }, 120);
    EXPECT_EQ(log.Count(LogLevel::Error, "[Error]Cant Found Window-TemplatelessWindow"), 2);
}

TEST_F(KWindowManagerTest, ToggleHidesAndShowsCloseHidesOrDestroys) {
    KWindow_Loading* loading = Await(manager->OpenWindowAsync<KWindow_Loading>(0, 0));
    // The window is open, so this call hides it and the position does not matter; the next toggle
    // shows it at the position given there.
    Await(manager->ToggleWindowAsync<KWindow_Loading>(5, 5));
    EXPECT_FALSE(loading->GetNode().ActiveSelf()) << "an open window is hidden";
    EXPECT_FALSE(manager->IsOpend<KWindow_Loading>());
    EXPECT_EQ(manager->Windows().size(), 1u) << "hidden, not destroyed";
    Await(manager->ToggleWindowAsync<KWindow_Loading>(40, -60));
    EXPECT_TRUE(manager->IsOpend<KWindow_Loading>());
    EXPECT_EQ(loading->LayoutRect()->AnchoredPosition(), (Vector2{40, -60}));

    // The two forms of closing have opposite defaults: a window passed in is only hidden, a window
    // named by its class is destroyed.
    manager->CloseWindow(loading); // a given window: hidden by default
    EXPECT_FALSE(loading->GetNode().ActiveSelf());
    EXPECT_EQ(manager->FindWindow<KWindow_Loading>(), loading);

    // A Handle turns false when its object is gone, which a plain pointer cannot show.
    Handle<KWindow_Loading> old(loading);
    manager->CloseWindow<KWindow_Loading>(); // by class: destroyed by default
    // The manager forgets the window at once; the node itself is gone only after the next frame.
    EXPECT_EQ(manager->FindWindow<KWindow_Loading>(), nullptr);
    backend.Step();
    EXPECT_FALSE(old) << "its node is gone";
    KWindow_Loading* fresh = Await(manager->OpenWindowAsync<KWindow_Loading>(0, 0));
    ASSERT_NE(fresh, nullptr);

    // Destroyed behind the manager's back and opened in the same frame: a new one is loaded,
    // the dying one is not handed out.
    engine.Destroy(&fresh->GetNode());
    Handle<KWindow_Loading> dying(fresh);
    KWindow_Loading* replacement = Await(manager->OpenWindowAsync<KWindow_Loading>(0, 0));
    ASSERT_NE(replacement, nullptr);
    EXPECT_NE(replacement, fresh);
    backend.Step();
    EXPECT_FALSE(dying);
    // The entry of the dying window is dropped, so the list does not keep a pointer to something
    // that is gone.
    EXPECT_EQ(manager->Windows(), (std::vector<KWindow_base*>{replacement}));
    EXPECT_TRUE(replacement->GetNode().ActiveInHierarchy());
    EXPECT_TRUE(log.Contains("was destroyed outside the window manager"));

    manager->CloseMessageBox(); // nothing shown yet: a line, nothing else
    manager->DestroyAllWindows();
    EXPECT_TRUE(manager->Windows().empty());
}

TEST_F(KWindowManagerTest, TheMessageBoxAnswersThroughTheEventHubOnce) {
    std::vector<eMessageBoxButton> answers;
    KWindow_MessageBox* box = ShowAndWait(eMessageBoxType::YESNO, "정말 그만할까요?",
                                          [&](eMessageBoxButton b) { answers.push_back(b); });
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->ButtonYes()->ActiveSelf());
    EXPECT_TRUE(box->ButtonNo()->ActiveSelf());
    EXPECT_FALSE(box->ButtonOk()->ActiveSelf());
    EXPECT_EQ(box->Message(), "정말 그만할까요?");

    // Another listener of the box's node hears the answer as well.
    std::vector<eMessageBoxButton> heard;
    // Registered on the box's node under the event that carries its answer, and independent of the
    // callback passed to ShowMessageBox. It stays registered from one showing to the next, which
    // the check on both answers below relies on.
    KEventHandler::RegisterEvent(&box->GetNode(), "CloseWindow",
                                 KAnyHandler([&](eMessageBoxButton b) { heard.push_back(b); }));

    // Leaves only what the tap itself plays, so that exactly one sound can be expected below.
    device->ClearEvents();
    // Goes through real pointer input at the button's place on the screen, so finding the button
    // under the pointer is tested too.
    Tap(backend, engine, ScreenMiddle(*box->ButtonYes()));
    // The answer has arrived by the end of the tap; only the sound needs further frames.
    EXPECT_EQ(answers, (std::vector<eMessageBoxButton>{eMessageBoxButton::YES}));
    EXPECT_FALSE(box->GetNode().ActiveSelf());
    backend.RunUntil(
        [&] {
            Resources::WaitForPendingReads(); // the sound is read on the worker
            return !device->EventsOf(RecordingAudioDevice::EventKind::Play).empty();
        },
        60);
    auto plays = device->EventsOf(RecordingAudioDevice::EventKind::Play);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_NE(plays[0].clipPath.find("Sfx_Button_Touch"), std::string::npos) << plays[0].clipPath;

    // Answered twice: the second answer is refused with a line.
    manager->CloseMessageBox(eMessageBoxButton::NO);
    // The refused answer must not reach the caller either, or a NO would follow the YES.
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_TRUE(log.Contains("already closed"));

    // The next showing answers its own caller only; the box is the same.
    std::vector<eMessageBoxButton> second;
    EXPECT_EQ(ShowAndWait(eMessageBoxType::OK, "다시 해 볼까요?",
                          [&](eMessageBoxButton b) { second.push_back(b); }),
              box);
    EXPECT_TRUE(box->ButtonOk()->ActiveSelf());
    EXPECT_FALSE(box->ButtonYes()->ActiveSelf());
    Tap(backend, engine, ScreenMiddle(*box->ButtonOk()));
    EXPECT_EQ(second, (std::vector<eMessageBoxButton>{eMessageBoxButton::OK}));
    // The first caller's callback ended with its own answer and does not hear the OK.
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(heard, (std::vector<eMessageBoxButton>{eMessageBoxButton::YES, eMessageBoxButton::OK}));

    // An error message has no button.
    ShowAndWait(eMessageBoxType::None, "인터넷 연결을 확인해 주세요.");
    EXPECT_TRUE(box->GetNode().ActiveSelf());
    EXPECT_EQ(box->Message(), "인터넷 연결을 확인해 주세요.");
    EXPECT_FALSE(box->ButtonOk()->ActiveSelf() || box->ButtonYes()->ActiveSelf() ||
                 box->ButtonNo()->ActiveSelf());
}

TEST_F(KWindowManagerTest, TheLoadingWindowShowsProgressAndStartsAgainAtZero) {
    KWindow_Loading* loading = Await(manager->OpenWindowAsync<KWindow_Loading>(0, 0));
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(KWindow_Loading::Instance(), loading);
    loading->SetProgress(0.456f);
    // 45.6 percent is rounded for the text, while the slider keeps the exact value.
    EXPECT_EQ(loading->GetLoadingPercent()->GetText(), "46 %");
    EXPECT_FLOAT_EQ(loading->GetLoadingSlider()->Value(), 0.456f);
    loading->Close();
    // The same window is reopened, so the old pointer still serves. Its progress is set back on
    // opening, not when a new copy is made.
    Await(manager->OpenWindowAsync<KWindow_Loading>(0, 0));
    EXPECT_EQ(loading->GetLoadingPercent()->GetText(), "0 %");
    EXPECT_FLOAT_EQ(loading->GetLoadingSlider()->Value(), 0.0f);
}

TEST_F(KWindowManagerTest, ButtonLocksRunOutAreReleasedWhenARequestFailsAndOverlap) {
    KWindow_MessageBox* box = ShowAndWait(eMessageBoxType::YESNO, "저장할까요?");
    // The number of usable buttons before a lock; the checks below compare with it to see that the
    // whole set comes back.
    const std::size_t buttons = Interactable(box, true).size();
    ASSERT_EQ(buttons, 2u);
    int timedOut = 0;

    // Nobody answers: after 2 s the buttons come back and the error action runs.
    std::int64_t id = box->ButtonLock(2, [&] { ++timedOut; });
    EXPECT_EQ(Interactable(box, false).size(), buttons);
    // The checks stand on both sides of the 2 s limit: 1.9 s is still locked, 2.1 s is past it.
    backend.RunSeconds(1.9f);
    EXPECT_EQ(timedOut, 0);
    EXPECT_TRUE(box->IsButtonLocked());
    backend.RunSeconds(0.2f);
    EXPECT_EQ(timedOut, 1);
    EXPECT_EQ(Interactable(box, true).size(), buttons);
    // The return value tells who ended the lock: true means it had already run out or been
    // released, false means this call released it.
    EXPECT_TRUE(box->ButtonUnlock(id)) << "run out: nothing to unlock";

    // The request fails before that: its failure path unlocks, the error action never runs.
    id = box->ButtonLock(2, [&] { ++timedOut; });
    backend.RunSeconds(0.5f);
    EXPECT_FALSE(box->ButtonUnlock(id));
    EXPECT_EQ(Interactable(box, true).size(), buttons);
    // 2.5 s after the lock, so its 2 s have passed. The count stays at 1, which shows that
    // unlocking also called off the error action.
    backend.RunSeconds(2.0f);
    EXPECT_EQ(timedOut, 1);
    EXPECT_TRUE(box->ButtonUnlock(id));

    // Two requests at once: the buttons come back with the last one.
    std::int64_t first = box->ButtonLock();
    std::int64_t second = box->ButtonLock(3);
    EXPECT_NE(first, second);
    // False, as this lock was still held and is released now, but the buttons stay off until the
    // last open lock has gone.
    EXPECT_FALSE(box->ButtonUnlock(first));
    EXPECT_EQ(Interactable(box, false).size(), buttons) << "the second request is still outstanding";
    EXPECT_FALSE(box->ButtonUnlock(second));
    EXPECT_EQ(Interactable(box, true).size(), buttons);

    // Hidden while locked: the lock's routine ends with the window, so the lock is released.
    box->ButtonLock(5, [&] { ++timedOut; });
    box->Close();
    EXPECT_FALSE(box->IsButtonLocked());
    ShowAndWait(eMessageBoxType::YESNO, "저장할까요?");
    EXPECT_EQ(Interactable(box, true).size(), buttons);
    // Ending a lock by hiding the window does not count as running out, so the error action is not
    // called.
    EXPECT_EQ(timedOut, 1);
}

TEST_F(KWindowManagerTest, TheGroupOfTheSelectedButtonIsDisabledAndEnabled) {
    KWindow_MessageBox* box = ShowAndWait(eMessageBoxType::YESNO, "고를까요?");
    // Does nothing without a selected button: no group name is stored and there is nothing to
    // enable again.
    box->DisableGroupButton(); // nothing selected yet
    EXPECT_FALSE(box->DisabledGroupName());
    std::vector<KWindow_base*> focused;
    // A static callback that holds a reference to the local list. It is cleared after the two
    // pointer events, before the list goes out of scope.
    KWindow_base::OnFocusWindow = [&](KWindow_base* w) { focused.push_back(w); };
    // A press selects the control; the release outside it clicks nothing.
    auto pointer = [&](InputEvent::Type type, Vector2 at) {
        InputEvent e;
        e.type = type;
        e.position = at;
        Input::Of(engine)->Push(e);
        // One frame for each event, so the press is handled before the release arrives.
        backend.Step();
    };
    pointer(InputEvent::Type::PointerDown, ScreenMiddle(*box->ButtonNo()));
    // Released over the button, this would answer NO and close the box that the rest of the test
    // needs.
    pointer(InputEvent::Type::PointerUp, {5, 5});
    KWindow_base::OnFocusWindow = nullptr;
    EXPECT_EQ(focused, (std::vector<KWindow_base*>{box})) << "the press on the window is reported once";
    box->DisableGroupButton();
    ASSERT_TRUE(box->DisabledGroupName());
    // The group is known by the name of the selected button's parent, so buttons under the same
    // parent are switched together.
    EXPECT_EQ(*box->DisabledGroupName(), "Buttons");
    EXPECT_EQ(Interactable(box, false).size(), 2u) << "YES and NO share their parent";
    box->EnableGroupButton();
    EXPECT_FALSE(box->DisabledGroupName());
    EXPECT_EQ(Interactable(box, true).size(), 2u);
}

TEST_F(KWindowManagerTest, FadeOutInRunsTheNextStepAtTheWhitestPoint) {
    int calls = 0;
    // With a duration of 0 the next step runs inside the call, before any frame.
    manager->FadeOutIn(0, [&] { ++calls; });
    EXPECT_EQ(calls, 1) << "no fade at all";
    Image* fade = manager->FadeImage();
    // A value the image's alpha does not take, so it would show if the step had not run.
    float alphaAtCall = -1;
    manager->FadeOutIn(0.5f, [&] {
        ++calls;
        alphaAtCall = fade->Alpha();
    });
    EXPECT_TRUE(fade->GetNode().ActiveSelf());
    backend.RunSeconds(0.25f);
    // Halfway through the 0.5 s the alpha should be near 0.5; the wide limits leave room for the
    // length of a frame.
    EXPECT_GT(fade->Alpha(), 0.3f);
    EXPECT_LT(fade->Alpha(), 0.7f);
    EXPECT_EQ(calls, 1);
    backend.RunSeconds(0.3f);
    EXPECT_EQ(calls, 2);
    // The next step sees the image fully opaque, so a change of screen made there stays hidden
    // behind the white.
    EXPECT_FLOAT_EQ(alphaAtCall, 1.0f);
    // 1.75 s after the start the fade is over. Further down a fade of the same length is still
    // running 1.4 s after its start, so the way back takes longer than the way out.
    backend.RunSeconds(1.2f);
    EXPECT_FALSE(fade->GetNode().ActiveSelf());
    EXPECT_FALSE(manager->IsFading());

    // A second fade while one runs: both next steps run, and the image goes when both are done.
    int first = 0, second = 0;
    manager->FadeOutIn(0.5f, [&] { ++first; });
    backend.RunSeconds(0.2f);
    manager->FadeOutIn(0.5f, [&] { ++second; });
    // The first fade is now 1.6 s old and the second 1.4 s. The image has to stay for the younger
    // one, so a fade that ends must not hide it while another is running.
    backend.RunSeconds(1.4f);
    EXPECT_TRUE(fade->GetNode().ActiveSelf()) << "the second fade is still fading back";
    backend.RunSeconds(0.4f);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(fade->GetNode().ActiveSelf());
}

TEST_F(KWindowManagerTest, FindWindowAsyncWaitsForTheLoad) {
    // Only waits for a window of the class to turn up; the load has to be started by someone else,
    // as happens below.
    Task<KWindow_Loading*> found = manager->FindWindowAsync<KWindow_Loading>();
    backend.StepFrames(3);
    EXPECT_FALSE(found.IsCompleted()) << "it loads nothing itself";
    KWindow_Loading* loading = Await(manager->LoadWindowAsync<KWindow_Loading>());
    // The waiting task ends with the very window that was loaded, not with another copy.
    EXPECT_EQ(Await(found), loading);
}

TEST_F(KWindowManagerTest, ListItemsAreAddedReadLazilyAndRemovedByPredicate) {
    // The position of 7, 7 is there to be undone: AddListItem puts the copy at zero, which is
    // checked below.
    auto row = NodeTemplate::FromJson(
        R"({"name": "Row", "position": [7, 7], "components": [{"type": "Kavro.Tests.ListRow"}]})",
        "Row.template");
    auto plain = NodeTemplate::FromJson(R"({"name": "Plain"})", "Plain.template");
    Node* list = engine.CreateNode("List");
    for (int i = 0; i < 4; ++i)
        KWindow_base::AddListItem<ListRow>(row, list)->number = i;
    EXPECT_EQ(list->Child(0)->GetTransform().LocalPosition(), (Vector3{0, 0, 0})) << "placement reset";
    // Put in directly, so a child without the item class stays in the list and GetListItems has to
    // pass over it.
    plain->Instantiate(engine, list);
    EXPECT_EQ(KWindow_base::AddListItem<ListRow>(plain, list), nullptr) << "a template without the item";
    backend.Step();
    // Four rows and the Plain copy added directly. The copy made by the failed AddListItem would
    // have been the sixth.
    EXPECT_EQ(list->ChildCount(), 5u) << "the copy without the item is gone";

    std::vector<int> numbers;
    for (ListRow* r : KWindow_base::GetListItems<ListRow>(list))
        numbers.push_back(r->number);
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3}));
    // The predicate picks what goes, not what stays: 1 and 3 are odd and are removed.
    KWindow_base::RemoveListItem<ListRow>(list, [](ListRow* r) { return r->number % 2 == 1; });
    // The removed nodes go with the frame, so the list is read again only after it.
    backend.Step();
    numbers.clear();
    for (ListRow* r : KWindow_base::GetListItems<ListRow>(list))
        numbers.push_back(r->number);
    EXPECT_EQ(numbers, (std::vector<int>{0, 2}));
    // Clears every child and not only the rows: 0, 2 and the Plain copy are still there before it.
    KWindow_base::ClearListItem(list);
    backend.Step();
    EXPECT_EQ(list->ChildCount(), 0u);
}

TEST_F(KWindowManagerTest, TheMessageBoxLooksAsCommitted) {
    ShowAndWait(eMessageBoxType::YESNO, "게임을 그만할까요?\n점수는 저장돼요.");
    backend.Step();
    // The same width and height go to the drawing and to the comparison; change them together, and
    // the stored picture with them.
    GoldenImage::Expect("window_message_box", backend.RasterizePixels(960, 540), 960, 540);
}

} // namespace
} // namespace Kavro::Tests
