/*
 * Drives the lobby as a chain of popups, from the grade through main stage and sub stage to the
 * change into the main game scene. The click handlers take numbers counted from 1, check them and
 * store them counted from 0 in SvNetDataCenter, where the stage grid is indexed by them. Each step
 * therefore relies on the choices stored before it, and button contents are refreshed before the
 * popup that holds them is opened. ActivePopup shows one popup in place of the others, while
 * SetShown lays one over what is already there. Enabling and disabling the scene return the popups
 * to hidden.
 */
#include "lobby/SvScene_Lobby.h"

#include <memory>
#include <string>

#include "app/SvBase.h"
#include "app/SvQuitConfirm.h"
#include "app/SvRoot.h"
#include "data/SvNetDataCenter.h"
#include "framework/core/KEventHandler.h"
#include "framework/presentation/KSceneManager.h"
#include "framework/presentation/KSoundManager.h"
#include "framework/util/KUtilThreads.h"
#include "lobby/SvMainStageInfo.h"
#include "lobby/SvSubStageInfo.h"
#include "match/SvScene_MainGame.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Routine.h"
#include "platform/ui/Text.h"
#include "server/NetworkManager.h"

namespace Kavro::Sorvane {

// The enum values double as indices into Setting.Popups, so their order and the order of the nodes
// in that array must be changed together.
KAVRO_REGISTER_TYPE(SvScene_Lobby::ePopupType, "Kavro.Sorvane.SvScene_Lobby.ePopupType")
    .EnumMember("None", SvScene_Lobby::ePopupType::None)
    .EnumMember("Login", SvScene_Lobby::ePopupType::Login)
    .EnumMember("Lobby", SvScene_Lobby::ePopupType::Lobby)
    .EnumMember("GradeSelect", SvScene_Lobby::ePopupType::GradeSelect)
    .EnumMember("MainStageSelect", SvScene_Lobby::ePopupType::MainStageSelect)
    .EnumMember("SubStageSelect", SvScene_Lobby::ePopupType::SubStageSelect)
    .EnumMember("MyInfo", SvScene_Lobby::ePopupType::MyInfo)
    .EnumMember("RankInfo", SvScene_Lobby::ePopupType::RankInfo)
    .EnumMember("Max", SvScene_Lobby::ePopupType::Max);
KAVRO_REGISTER_TYPE(SvScene_Lobby::NSetting, "Kavro.Sorvane.SvScene_Lobby.NSetting")
    .Field("PostLobby", &SvScene_Lobby::NSetting::PostLobby)
    .Field("Popups", &SvScene_Lobby::NSetting::Popups);
KAVRO_REGISTER_TYPE(SvScene_Lobby::NLoginInfo, "Kavro.Sorvane.SvScene_Lobby.NLoginInfo")
    .Field("IsGuest", &SvScene_Lobby::NLoginInfo::IsGuest)
    .Field("Id", &SvScene_Lobby::NLoginInfo::Id)
    .Field("Password", &SvScene_Lobby::NLoginInfo::Password)
    .Field("PasswordContentType", &SvScene_Lobby::NLoginInfo::PasswordContentType);
KAVRO_REGISTER_TYPE(SvScene_Lobby::NMainStage, "Kavro.Sorvane.SvScene_Lobby.NMainStage")
    .Field("StageInfos", &SvScene_Lobby::NMainStage::StageInfos);
KAVRO_REGISTER_TYPE(SvScene_Lobby::NSubStage, "Kavro.Sorvane.SvScene_Lobby.NSubStage")
    .Field("StageTitle", &SvScene_Lobby::NSubStage::StageTitle)
    .Field("StageInfos", &SvScene_Lobby::NSubStage::StageInfos);
KAVRO_REGISTER_TYPE(SvScene_Lobby, "Kavro.Sorvane.SvScene_Lobby");

// Points to the lobby created last. Being a handle, it reads none once that lobby is destroyed.
Handle<SvScene_Lobby> SvScene_Lobby::instance;

void SvScene_Lobby::Reflect(TypeBuilder<SvScene_Lobby>& type) {
    // The strings are separate from the member pointers: renaming a C++ member leaves its
    // registered name unchanged until the string is edited too.
    type.Base<KScene>()
        .Field("Setting", &SvScene_Lobby::Setting)
        .Field("LoginInfo", &SvScene_Lobby::LoginInfo)
        .Field("MainStage", &SvScene_Lobby::MainStage)
        .Field("SubStage", &SvScene_Lobby::SubStage)
        .Method("SetPopup", &SvScene_Lobby::SetPopup)
        .Method("OnClick_GameStart", &SvScene_Lobby::OnClick_GameStart)
        .Method("OnClick_GameFinish", &SvScene_Lobby::OnClick_GameFinish)
        .Method("OnClick_Login", &SvScene_Lobby::OnClick_Login)
        .Method("OnClick_GuestLogin", &SvScene_Lobby::OnClick_GuestLogin)
        .Method("OnClick_LoginClose", &SvScene_Lobby::OnClick_LoginClose)
        .Method("OnClick_SignUp", &SvScene_Lobby::OnClick_SignUp)
        .Method("OnClick_FindIdAndPassword", &SvScene_Lobby::OnClick_FindIdAndPassword)
        .Method("OnClick_GradeSelectClose", &SvScene_Lobby::OnClick_GradeSelectClose)
        .Method("OnClick_GradeSelect", &SvScene_Lobby::OnClick_GradeSelect)
        .Method("OnClick_LobbyClose", &SvScene_Lobby::OnClick_LobbyClose)
        .Method("OnClick_LobbyButton", &SvScene_Lobby::OnClick_LobbyButton)
        .Method("OnClick_MyInfoClose", &SvScene_Lobby::OnClick_MyInfoClose)
        .Method("OnClick_CloseComingSoon", &SvScene_Lobby::OnClick_CloseComingSoon)
        .Method("OnClick_RankInfoClose", &SvScene_Lobby::OnClick_RankInfoClose)
        .Method("OnClick_MainStage", &SvScene_Lobby::OnClick_MainStage)
        .Method("OnClick_MainStageSelectClose", &SvScene_Lobby::OnClick_MainStageSelectClose)
        .Method("OnClick_SubStage", &SvScene_Lobby::OnClick_SubStage)
        .Method("OnClick_SubStageSelectClose", &SvScene_Lobby::OnClick_SubStageSelectClose)
        .Method("RefreshSubStageInfos", &SvScene_Lobby::RefreshSubStageInfos);
}

namespace {

constexpr float kBlurRadius = 5.0f;
constexpr float kLoginWaitSeconds = 0.5f;
constexpr const char* kMainGameSceneName = "SvScene_MainGame";
constexpr const char* kLocalSchoolName = "00초등학교";
// The local login picks a grade from this range (upper bound excluded).
constexpr int kLocalGradeMin = 3;
constexpr int kLocalGradeMax = 6;

// Handlers call this before their range and popup checks, so a click that is then ignored is still
// announced.
void RaiseClick(std::string label) {
    KEventHandler::ExecuteEvent(SvBase::OnClickButton, std::move(label));
}

// The prefix brings the opening bracket and only the closing one is added here: "MainStage [" with
// 2 gives "MainStage [2]".
std::string Numbered(const char* prefix, int number) {
    return std::string(prefix) + std::to_string(number) + "]";
}

// Both ends belong to the range, so callers with a count pass count - 1 for indices and the count
// itself for numbers from 1.
bool InRange(int value, int first, int last) {
    return value >= first && value <= last;
}

// Must hold before a popup type is used as an index into Popups.
bool IsPopupIndex(SvScene_Lobby::ePopupType popupType) {
    return InRange(static_cast<int>(popupType), 0, SvScene_Lobby::PopupCount - 1);
}

void SetShown(const Handle<Node>& node, bool shown) {
    if (Node* n = node.Get()) n->SetActive(shown);
}

// The catalogue record of [grade, main stage, sub stage], or none outside the grid.
std::shared_ptr<SvNetData_StageInfo> StageInfoAt(int grade, int mainStage, int subStage) {
    // Checked while the values are still signed: a negative index cast to size_t would become a
    // huge one. The result may also be null inside the grid if no record is stored there, so
    // callers test it.
    if (!InRange(grade, 0, SvNetDataCenter::GradeCount - 1) ||
        !InRange(mainStage, 0, SvNetDataCenter::MainStageCount - 1) ||
        !InRange(subStage, 0, SvNetDataCenter::SubStageCount - 1))
        return nullptr;
    return SvNetDataCenter::StageInfos[static_cast<std::size_t>(grade)][static_cast<std::size_t>(mainStage)]
                                      [static_cast<std::size_t>(subStage)];
}

// Creates the user record on first use, so the login handlers can write to it without a null
// check. Later calls return the same record, and fields that a handler does not set keep their
// values.
SvNetData_User& CurrentUser() {
    if (!SvNetDataCenter::User) SvNetDataCenter::User = std::make_shared<SvNetData_User>();
    return *SvNetDataCenter::User;
}

// The local login form does not talk to the server; it only lets the press settle.
Routine WaitAfterLogin() {
    co_yield WaitForSecondsRealtime{kLoginWaitSeconds};
}

// Takes no arguments and captures nothing, so it can be handed to the fade-out as its callback.
// The chosen stage travels through SvNetDataCenter instead.
void ChangeToMainGame() {
    KSceneManager* manager = KSceneManager::Instance();
    if (!manager) {
        Log::Error(std::string("SvScene_Lobby.OnClick_SubStage: there is no scene manager to open ") +
                   kMainGameSceneName + ".");
        return;
    }
    // Nobody waits for the change: an unknown scene is logged by the manager, and a failure
    // of the change is logged when its task is released.
    manager->ChangeScene(kMainGameSceneName, nullptr, nullptr, false);
}

} // namespace

// Everything is hidden first, so at most one popup is up afterwards. None, like an index outside
// the array, leaves them all hidden; only the latter is logged.
void SvScene_Lobby::NSetting::ActivePopup(ePopupType popupType) {
    for (const Handle<Node>& popup : Popups)
        SetShown(popup, false);
    if (popupType == ePopupType::None) return;
    if (!IsPopupIndex(popupType)) {
        Log::Warning("SvScene_Lobby.ActivePopup: no popup " + std::to_string(static_cast<int>(popupType)) +
                     ".");
        return;
    }
    SetShown(Popups[static_cast<std::size_t>(popupType)], true);
}

// Puts the lobby into its base state: no popup open, and PostLobby visible only when `start` is
// true. With false the whole lobby display is switched off.
void SvScene_Lobby::NSetting::Init(bool start) {
    SetShown(PostLobby, false);
    for (const Handle<Node>& popup : Popups)
        SetShown(popup, false);
    if (start) SetShown(PostLobby, true);
}

// Reads the node's own active flag, not that of its parents. A missing node or an index outside
// the array counts as not shown.
bool SvScene_Lobby::NSetting::IsShown(ePopupType popupType) const {
    if (!IsPopupIndex(popupType)) return false;
    const Node* node = Popups[static_cast<std::size_t>(popupType)].Get();
    return node && node->ActiveSelf();
}

void SvScene_Lobby::NLoginInfo::Reset() {
    IsGuest = false;
    if (InputField* field = Id.Get()) field->SetText({});
    if (InputField* field = Password.Get()) field->SetText({});
    // The content type goes back to Password along with the text, so a password made readable
    // earlier does not leave the next entry readable. The label is then redrawn to match.
    PasswordContentType = InputField::ContentType::Password;
    if (InputField* field = Password.Get()) {
        field->SetContentType(PasswordContentType);
        field->ForceLabelUpdate();
    }
}

void SvScene_Lobby::OnCreate() {
    // The stage grid is reset on creation and not in OnEnable, so switching the scene off and on
    // again does not reset it here.
    SvNetDataCenter::ResetStageInfo();
    instance = Handle<SvScene_Lobby>(this);
}

// The fade-in comes last, after the main game's display is hidden and the lobby is back in its
// base state, so the setup is done before the picture is revealed.
void SvScene_Lobby::OnEnable() {
    if (KSoundManager* sound = KSoundManager::Instance()) sound->PlayBGM(SvBase::LobbyBGMName, true, false);
    KScene::OnEnable();
    SvRoot* root = SvRoot::Instance();
    // Both scenes' displays may exist at once, so the one of the main game is switched off here.
    // The cast also covers a missing scene, as it gives null for null.
    if (root)
        if (auto* match = dynamic_cast<SvScene_MainGame*>(root->Manager.MainGame.Get()))
            match->Setting.Init(false);
    Setting.Init(true);
    LoginInfo.Reset();
    if (root) root->FadeIn();
}

void SvScene_Lobby::OnStart() {
    // The stage in the URL counts from 1 and the stored one from 0: stage 2 becomes index 1. A
    // result outside the grid, such as -1 for 0, is kept, and OnClick_GradeSelect then opens the
    // Lobby popup instead of the sub stages.
    SvNetDataCenter::MainStage = static_cast<eMainStage>(KUtil::GetStageInUrl() - 1);
}

void SvScene_Lobby::OnDisable() {
    KScene::OnDisable();
    // Hides PostLobby too, and the blur is taken off below so that it does not stay on the shared
    // UI after the lobby is gone.
    Setting.Init(false);
    if (SvRoot* root = SvRoot::Instance()) root->SetUIBlur(false, nullptr, 0, kBlurRadius);
}

// Switches a single popup and leaves the others as they are, unlike ActivePopup. A bad index
// changes nothing.
void SvScene_Lobby::SetPopup(bool active, ePopupType popupType) {
    if (!IsPopupIndex(popupType)) {
        Log::Warning("SvScene_Lobby.SetPopup: no popup " + std::to_string(static_cast<int>(popupType)) + ".");
        return;
    }
    SetShown(Setting.Popups[static_cast<std::size_t>(popupType)], active);
}

void SvScene_Lobby::OnClick_GameStart() {
    // The login is only started when none is recorded, and the grade popup opens below whatever
    // comes of it.
    if (!NetworkManager::isLogin) NetworkManager::Login();
    RaiseClick("GameStart");
    Setting.ActivePopup(ePopupType::GradeSelect);
}

void SvScene_Lobby::OnClick_GameFinish() {
    RaiseClick("GameFinish");
    // A pupil reaches this button by mistake more often than on purpose: ask first.
    SvQuitConfirm::Ask([] {
        // Runs only through the confirmation. The server client is told first, while the engine
        // has not yet been asked to quit.
        NetworkManager::QuitGame(true);
        if (Engine* engine = Engine::Current()) engine->Quit();
    });
}

void SvScene_Lobby::OnClick_Login() {
    RaiseClick("Login");
    SvNetData_User& user = CurrentUser();
    // A field that is not set in the scene counts as empty text.
    user.UserID = LoginInfo.Id ? LoginInfo.Id->GetText() : std::string();
    user.Password = LoginInfo.Password ? LoginInfo.Password->GetText() : std::string();
    user.SchoolName = kLocalSchoolName;
    // The upper bound is excluded, so 3, 4 or 5 comes out.
    user.Grade = GetEngine().Random().Range(kLocalGradeMin, kLocalGradeMax);
    SvNetDataCenter::Grade = static_cast<eGrade>(user.Grade);
    StartRoutine(WaitAfterLogin());
}

void SvScene_Lobby::OnClick_GuestLogin() {
    RaiseClick("GuestLogin");
    // With the grade popup already open, a further guest click must not overwrite the user record.
    if (Setting.IsShown(ePopupType::GradeSelect)) return;
    LoginInfo.IsGuest = true;
    SvNetData_User& user = CurrentUser();
    user.UserID = "Guest";
    user.Password.clear();
    SvNetDataCenter::GuestLogin();
}

void SvScene_Lobby::OnClick_LoginClose() {
    RaiseClick("LoginClose");
    // Drops what was typed, so reopening the form starts with empty fields and a masked password.
    LoginInfo.Reset();
    if (SvRoot* root = SvRoot::Instance()) root->SetUIBlur(false, nullptr, 0, kBlurRadius);
}

void SvScene_Lobby::OnClick_SignUp() {
    RaiseClick("SignUp");
}

void SvScene_Lobby::OnClick_FindIdAndPassword() {
    RaiseClick("Find ID and Password");
}

void SvScene_Lobby::OnClick_GradeSelectClose() {
    RaiseClick("GradeSelectClose");
    Setting.ActivePopup(ePopupType::None);
}

// Stores the grade in two forms: 3 becomes index 2 in SvNetDataCenter::Grade for the grid, while
// knownGrade keeps 3, the number the player badge shows. A click while the main stage popup is up,
// or a number outside 1..GradeCount, changes neither.
void SvScene_Lobby::OnClick_GradeSelect(int grade) {
    RaiseClick(Numbered("GradeSelect [", grade));
    if (Setting.IsShown(ePopupType::MainStageSelect)) return;
    if (!InRange(grade, 1, SvNetDataCenter::GradeCount)) return;
    SvNetDataCenter::Grade = static_cast<eGrade>(grade - 1);
    NetworkManager::knownGrade = grade;
    // A main stage that is already known, for example from the URL, skips the Lobby and main stage
    // popups. The sub stage buttons depend on the grade just stored, so they are refreshed after
    // it and before their popup opens.
    if (InRange(static_cast<int>(SvNetDataCenter::MainStage), 0, SvNetDataCenter::MainStageCount - 1)) {
        RefreshSubStageInfos();
        Setting.ActivePopup(ePopupType::SubStageSelect);
    } else {
        Setting.ActivePopup(ePopupType::Lobby);
    }
}

void SvScene_Lobby::OnClick_LobbyClose() {
    RaiseClick("LobbyClose");
    Setting.ActivePopup(ePopupType::GradeSelect);
}

// Index 1 opens the main stages, 2 and 3 lay MyInfo and RankInfo over the current popup, and other
// values do nothing beyond the click event.
void SvScene_Lobby::OnClick_LobbyButton(int index) {
    RaiseClick("LobbyButton");
    switch (index) {
    case 1: {
        const int grade = static_cast<int>(SvNetDataCenter::Grade);
        for (int m = 0; m < SvNetDataCenter::MainStageCount; ++m) {
            bool locked = false;
            int sum = 0;
            for (int s = 0; s < SvNetDataCenter::SubStageCount; ++s) {
                if (std::shared_ptr<SvNetData_StageInfo> info = StageInfoAt(grade, m, s)) {
                    // One locked sub stage is enough to lock the whole main stage button. Records
                    // that are absent add neither a lock nor stars.
                    locked = locked || info->IsLock;
                    sum += info->StarCount;
                }
            }
            // A single star anywhere already shows one; full rows of stars show their average.
            const int stars = sum >= 5 ? sum / 5 : (sum >= 1 ? 1 : 0);
            // Sums of 0, 3, 5 and 12 give 0, 1, 1 and 2 stars, as the division drops the
            // remainder.
            if (SvMainStageInfo* button = MainStage.StageInfos[static_cast<std::size_t>(m)].Get())
                button->InitInfo(locked, stars);
        }
        Setting.ActivePopup(ePopupType::MainStageSelect);
        break;
    }
    case 2:
        // Shown without ActivePopup, so the popup beneath stays open and is there again when this
        // one closes.
        SetShown(Setting.Popups[static_cast<std::size_t>(ePopupType::MyInfo)], true);
        break;
    case 3:
        SetShown(Setting.Popups[static_cast<std::size_t>(ePopupType::RankInfo)], true);
        break;
    default:
        break;
    }
}

void SvScene_Lobby::OnClick_MyInfoClose() {
    RaiseClick("MyInfoClose");
    SetShown(Setting.Popups[static_cast<std::size_t>(ePopupType::MyInfo)], false);
}

void SvScene_Lobby::OnClick_CloseComingSoon() {
    // Closes the same popup as OnClick_MyInfoClose, but raises no click event.
    SetShown(Setting.Popups[static_cast<std::size_t>(ePopupType::MyInfo)], false);
}

void SvScene_Lobby::OnClick_RankInfoClose() {
    RaiseClick("RankInfoClose");
    SetShown(Setting.Popups[static_cast<std::size_t>(ePopupType::RankInfo)], false);
}

void SvScene_Lobby::OnClick_MainStage(int idx) {
    RaiseClick(Numbered("MainStage [", idx));
    // Once the sub stages are shown, a further click must not change the main stage they belong
    // to.
    if (Setting.IsShown(ePopupType::SubStageSelect)) return;
    if (!InRange(idx, 1, SvNetDataCenter::MainStageCount)) return;
    SvNetDataCenter::MainStage = static_cast<eMainStage>(idx - 1);
    // Reads the main stage stored on the line above, so the two must stay in this order.
    RefreshSubStageInfos();
    Setting.ActivePopup(ePopupType::SubStageSelect);
}

void SvScene_Lobby::OnClick_MainStageSelectClose() {
    RaiseClick("BackGradeSelect");
    // Going back withdraws the choice. OnClick_GradeSelect looks at MainStage to decide which
    // popup comes next, so a stage left here would still steer it.
    SvNetDataCenter::MainStage = eMainStage::None;
    Setting.ActivePopup(ePopupType::Lobby);
}

void SvScene_Lobby::OnClick_SubStage(int stage) {
    RaiseClick(Numbered("SubStage [", stage));
    if (!InRange(stage, 1, SvNetDataCenter::SubStageCount)) return;
    // Stored before the scene change is started, since neither the fade nor ChangeToMainGame
    // carries the stage along.
    SvNetDataCenter::SubStage = static_cast<eSubStage>(stage - 1);
    // Without a root there is no fade to wait for, and the change is started directly.
    if (SvRoot* root = SvRoot::Instance())
        root->FadeOut(ChangeToMainGame);
    else
        ChangeToMainGame();
}

void SvScene_Lobby::OnClick_SubStageSelectClose() {
    RaiseClick("BackStageSelect");
    // MainStage keeps its value here and is replaced by the next main stage click or dropped when
    // that popup is closed.
    Setting.ActivePopup(ePopupType::MainStageSelect);
}

// Fills the buttons from the stored grade and main stage, so both must be set before the call.
// Button k shows sub stage index k, which OnClick_SubStage receives as k + 1. Outside the grid
// each button that is set gets a null record.
void SvScene_Lobby::RefreshSubStageInfos() {
    const int grade = static_cast<int>(SvNetDataCenter::Grade);
    const int mainStage = static_cast<int>(SvNetDataCenter::MainStage);
    for (int k = 0; k < SvNetDataCenter::SubStageCount; ++k)
        if (SvSubStageInfo* button = SubStage.StageInfos[static_cast<std::size_t>(k)].Get())
            button->InitInfo(StageInfoAt(grade, mainStage, k));
}

} // namespace Kavro::Sorvane
