// The shared message box: its text and cancel button, the callbacks kept or replaced, the box
// left alone while it is shown, the buttons, and the box built from a scene with its bindings.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lobby/PopupManager.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/scene/SceneFile.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

using namespace Kavro;

namespace {

// Gives each test a manager whose box is hidden and wired to a message text and a cancel node.
// Callbacks made by Record write their names into calls, so a test can compare which actions ran
// and in what order.
class PopupManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessBackend::InstallSystems(engine);
        Node* root = engine.CreateNode("PopupManager");
        manager = root->AddComponent<PopupManager>();
        box = engine.CreateNode("Box", root);
        cancelNode = engine.CreateNode("Cancel", box);
        text = engine.CreateNode("Message", box)->AddComponent<Text>();
        // PopupOpen ignores a box that is already shown, so the box has to start hidden for the
        // first message to get in.
        box->SetActive(false);
        manager->popupBox = Handle<Node>(box);
        manager->cancelButton = Handle<Node>(cancelNode);
        manager->message = Handle<Text>(text);
    }

    Engine engine;
    PopupManager* manager = nullptr;
    Node* box = nullptr;
    Node* cancelNode = nullptr;
    Text* text = nullptr;
    std::vector<std::string> calls;

    // The name is captured by value because the callback runs after this function has returned.
    PopupManager::Action Record(std::string name) {
        return [this, name] { calls.push_back(name); };
    }
};

// Goes through the four combinations of the wanted and the earlier state of the cancel button.
// {false, true} shows that an open without cancel hides a button left over from before, rather
// than just not showing it.
TEST_F(PopupManagerTest, OpeningShowsTheBoxWithItsTextAndTheCancelButtonOnlyWhenAsked) {
    struct Case {
        bool isCancel;
        bool cancelShownBefore;
    };
    for (const Case& c : std::vector<Case>{{true, false}, {false, true}, {true, true}, {false, false}}) {
        SCOPED_TRACE(testing::Message()
                     << "isCancel " << c.isCancel << ", shown before " << c.cancelShownBefore);
        // Closes the box of the previous case; while it is still shown, the next PopupOpen would
        // be ignored and the old text and button would stay.
        manager->ClosePopup();
        cancelNode->SetActive(c.cancelShownBefore);
        manager->PopupOpen(c.isCancel, "서버에 연결할 수 없습니다.", Record("confirm"));
        EXPECT_TRUE(box->ActiveSelf());
        EXPECT_TRUE(manager->IsOpen());
        EXPECT_EQ(cancelNode->ActiveSelf(), c.isCancel);
        EXPECT_EQ(text->GetText(), "서버에 연결할 수 없습니다.");
    }
}

// The second call is dropped as a whole: text, cancel button and both callbacks stay those of the
// first. Pressing cancel therefore records nothing, because the first call gave no cancel action.
TEST_F(PopupManagerTest, ASecondOpenWhileShownChangesNothing) {
    manager->PopupOpen(false, "first", Record("first confirm"));
    manager->PopupOpen(true, "second", Record("second confirm"), Record("second cancel"));

    EXPECT_EQ(text->GetText(), "first");
    EXPECT_FALSE(cancelNode->ActiveSelf());
    manager->ConfirmButton();
    manager->CancelButton();
    EXPECT_EQ(calls, (std::vector<std::string>{"first confirm"}));
}

// Each callback is kept or replaced on its own. The second open passes none and runs "confirm 1"
// and "cancel 1"; the third passes a null confirm and a new cancel, and so runs "confirm 1" and
// "cancel 3".
TEST_F(PopupManagerTest, AMissingCallbackKeepsTheOneStoredBefore) {
    manager->PopupOpen(true, "one", Record("confirm 1"), Record("cancel 1"));
    box->SetActive(false); // hidden by a binding that does not clear the callbacks
    manager->PopupOpen(true, "two");
    manager->ConfirmButton();
    manager->CancelButton();
    box->SetActive(false);
    manager->PopupOpen(true, "three", nullptr, Record("cancel 3"));
    manager->ConfirmButton();
    manager->CancelButton();

    EXPECT_EQ(calls, (std::vector<std::string>{"confirm 1", "cancel 1", "confirm 1", "cancel 3"}));
}

// Confirming or cancelling runs the action and leaves the box open; hiding it takes a ClosePopup,
// which a scene binds as a further step of the button.
TEST_F(PopupManagerTest, ButtonsRunTheirCallbacksAndOnlyCloseHidesTheBoxAndForgetsThem) {
    manager->ConfirmButton(); // nothing set yet: nothing happens
    manager->CancelButton();
    manager->PopupOpen(true, "msg", Record("confirm"), Record("cancel"));
    manager->ConfirmButton();
    manager->CancelButton();
    EXPECT_TRUE(box->ActiveSelf());

    manager->ClosePopup();
    EXPECT_FALSE(box->ActiveSelf());
    // These presses come after the close and must add nothing to calls, which shows that both
    // callbacks were dropped.
    manager->ConfirmButton();
    manager->CancelButton();
    EXPECT_EQ(calls, (std::vector<std::string>{"confirm", "cancel"}));

    // Closed, the box takes the next message.
    manager->PopupOpen(false, "next");
    EXPECT_EQ(text->GetText(), "next");
    EXPECT_TRUE(box->ActiveSelf());
}

// The confirm action closes the box, which forgets the stored callbacks, and then stores a new one
// while it is itself still running. ConfirmButton must keep the running action usable until it
// returns, and must not go on to run the new one in the same press.
TEST_F(PopupManagerTest, ACallbackMayCloseAndReopenTheBoxWhileItRuns) {
    manager->PopupOpen(false, "retry?", [this] {
        calls.push_back("confirm");
        manager->ClosePopup();
        manager->PopupOpen(false, "again", Record("second confirm"));
    });
    manager->ConfirmButton();
    EXPECT_EQ(text->GetText(), "again");
    manager->ConfirmButton();
    EXPECT_EQ(calls, (std::vector<std::string>{"confirm", "second confirm"}));
}

// Instance makes a manager whose box, button and text handles are unset. PopupOpen then logs the
// message, and the confirm action does not run when the button is pressed afterwards.
TEST(PopupManagerNoBoxTest, AnInstanceWithoutABoxLogsTheMessageInsteadOfShowingIt) {
    Engine engine;
    HeadlessBackend::InstallSystems(engine);
    LogCapture log;
    PopupManager* made = PopupManager::Instance();
    bool confirmed = false;
    made->PopupOpen(true, "점검 중입니다.", [&] { confirmed = true; });
    made->ConfirmButton();
    made->ClosePopup();
    EXPECT_TRUE(log.Contains("점검 중입니다."));
    EXPECT_FALSE(confirmed);
}

TEST(PopupManagerRegistryTest, TheBoxIsBuiltFromASceneAndItsButtonsCallItByName) {
    const TypeInfo* type = TypeRegistry::FindByFullName("PopupManager");
    ASSERT_NE(type, nullptr);
    std::vector<std::string> fields;
    for (const FieldInfo& f : type->OwnFields())
        fields.push_back(f.name);
    // Scene files set these fields by name, so renaming one breaks the scenes that use it.
    EXPECT_EQ(fields, (std::vector<std::string>{"popupBox", "cancelButton", "message"}));

    Engine engine;
    HeadlessBackend::InstallSystems(engine);
    LogCapture log;
    // The box is inactive from the start and handles are given as node paths. Ok carries two
    // bindings that run in order: ConfirmButton has to come before ClosePopup, since closing
    // forgets the action that confirming should run. Cancel has one binding and leaves the box
    // open.
    auto scene = SceneFile::FromJson(R"({"roots": [
      {"name": "Popup", "components": [{"type": "PopupManager", "fields": {
          "popupBox": {"node": "Popup/Box"}, "cancelButton": {"node": "Popup/Box/Cancel"},
          "message": {"node": "Popup/Box/Message", "component": "Kavro.Text"}}}],
       "children": [{"name": "Box", "active": false, "children": [
          {"name": "Message", "components": [{"type": "Kavro.Text"}]},
          {"name": "Ok", "components": [{"type": "Kavro.Button", "fields": {"onClick": [
              {"target": "Popup", "component": "PopupManager", "method": "ConfirmButton"},
              {"target": "Popup", "component": "PopupManager", "method": "ClosePopup"}]}}]},
          {"name": "Cancel", "components": [{"type": "Kavro.Button", "fields": {"onClick": [
              {"target": "Popup", "component": "PopupManager", "method": "CancelButton"}]}}]}]}]}
    ]})",
                                     "Popup.scene");
    ASSERT_NE(scene, nullptr);
    scene->Instantiate(engine);
    // Loading reports problems through the log, so an error entry here points to a type, field or
    // binding that could not be resolved.
    for (const LogEntry& e : log.Entries())
        EXPECT_NE(e.level, LogLevel::Error) << e.text;

    // Instance would make a fresh manager if the scene had not brought one; comparing its popupBox
    // with the scene's node below rules that out.
    PopupManager* manager = PopupManager::Instance();
    ASSERT_NE(manager, nullptr);
    Node* popupNode = engine.FindNode("Popup");
    ASSERT_NE(popupNode, nullptr);
    Node* boxNode = popupNode->Find("Box");
    ASSERT_NE(boxNode, nullptr);
    EXPECT_EQ(manager->popupBox.Get(), boxNode);

    int confirms = 0, cancels = 0;
    manager->PopupOpen(
        true, "저장할까요?", [&] { ++confirms; }, [&] { ++cancels; });
    EXPECT_EQ(boxNode->Find("Message")->GetComponent<Text>()->GetText(), "저장할까요?");
    // Cancel is clicked first because it leaves the box open; Ok hides the box and clears both
    // callbacks.
    EXPECT_TRUE(boxNode->Find("Cancel")->GetComponent<Button>()->Click());
    EXPECT_TRUE(boxNode->ActiveSelf());
    EXPECT_TRUE(boxNode->Find("Ok")->GetComponent<Button>()->Click());
    EXPECT_FALSE(boxNode->ActiveSelf());
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(cancels, 1);
    // Ok ran its second binding as well, so the stored confirm action is empty again.
    EXPECT_FALSE(static_cast<bool>(manager->confirm));
}

} // namespace
