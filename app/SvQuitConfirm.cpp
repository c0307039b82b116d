#include "app/SvQuitConfirm.h"

#include <string>
#include <utility>

#include "app/SvBase.h"
#include "framework/core/KEventHandler.h"
#include "framework/presentation/KWindowManager.h"
#include "framework/presentation/KWindow_MessageBox.h"
#include "match/SvScene_MainGame.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace Kavro::Sorvane {

namespace {

// The window manager asked in, from the ask until the answer; the box itself says whether it
// still shows the question (a manager gone with its engine asks nothing).
Handle<KWindowManager> s_askedIn;
bool s_pending = false;

bool QuestionShown() {
    KWindowManager* windows = s_askedIn.Get();
    if (!windows) return false;
    KWindow_MessageBox* box = windows->MessageBox();
    // The first question loads the box: until then it is on its way.
    if (!box) return true;
    return box->GetNode().ActiveSelf() && box->Message() == SvQuitConfirm::Question;
}

SvScene_MainGame* RunningMatch() {
    SvScene_MainGame* match = SvScene_MainGame::FromRoot();
    return match && match->GetNode().ActiveInHierarchy() ? match : nullptr;
}

void QuitEngine() {
    if (Engine* engine = Engine::Current()) engine->Quit();
}

} // namespace

void SvQuitConfirm::Ask(std::function<void()> onYes, std::function<void()> onNo) {
    if (IsAsking()) return;
    KWindowManager* windows = KWindowManager::Existing();
    if (!windows) {
        Log::Warning("SvQuitConfirm.Ask: no window manager to ask in; the game ends without asking.");
        if (onYes) onYes();
        return;
    }
    s_pending = true;
    s_askedIn = Handle<KWindowManager>(windows);
    windows->ShowMessageBox(eMessageBoxType::YESNO, Question,
                            [onYes = std::move(onYes), onNo = std::move(onNo)](eMessageBoxButton answer) {
                                s_pending = false;
                                const bool yes = answer == eMessageBoxButton::YES;
                                KEventHandler::ExecuteEvent(SvBase::OnClickButton,
                                                            std::string(yes ? "QuitYes" : "QuitNo"));
                                if (yes && onYes) onYes();
                                if (!yes && onNo) onNo();
                            });
}

bool SvQuitConfirm::IsAsking() {
    return s_pending && QuestionShown();
}

bool SvQuitConfirm::OnCloseRequested() {
    SvScene_MainGame* match = RunningMatch();
    // Outside a match nothing is lost; a second press while asking means it.
    if (!match || IsAsking()) return true;
    const float timeScale = SvScene_MainGame::TimeScale;
    SvScene_MainGame::SetTimeScale(0);
    Handle<SvScene_MainGame> asked(match);
    // 아니요 gives the match its time back, unless something else stopped it meanwhile.
    Ask(QuitEngine, [asked, timeScale] {
        if (asked && SvScene_MainGame::TimeScale == 0) SvScene_MainGame::SetTimeScale(timeScale);
    });
    return false;
}

void SvQuitConfirm::HandleWindowClose(Engine& engine) {
    engine.SetCloseHandler(OnCloseRequested);
}

void SvQuitConfirm::Reset() {
    s_pending = false;
    s_askedIn.Reset();
}

} // namespace Kavro::Sorvane
