/*
 * Presents the finished match and reports its stage as cleared when the popup's node is activated.
 * OnEnable blurs the background, picks the layout, copies the counts from the running
 * SvScene_MainGame and sends the report. OnUpdate then follows the state of that save to show or
 * hide the note. OnClick_Exit renews the lobby's stage buttons from SvNetDataCenter and leaves
 * through SvBackToLobby.
 */
#include "match/SvPopup_Result.h"

#include <string>

#include "app/SvBase.h"
#include "app/SvRoot.h"
#include "data/SvNetDataCenter.h"
#include "framework/core/KEventHandler.h"
#include "framework/util/KLogger.h"
#include "lobby/SvScene_Lobby.h"
#include "lobby/SvSubStageInfo.h"
#include "match/SvBackToLobby.h"
#include "match/SvScene_MainGame.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "server/NetworkManager.h"
#include "server/ProgressOutbox.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvPopup_Result, "Kavro.Sorvane.SvPopup_Result");

Color SvPopup_Result::s_StarDefaultColor{1, 1, 1, 0.3f};

namespace {

constexpr float kBlurRadius = 5.0f;

void SetText(const Handle<Text>& text, int value) {
    if (Text* t = text.Get()) t->SetText(std::to_string(value));
}

} // namespace

void SvPopup_Result::Reflect(TypeBuilder<SvPopup_Result>& type) {
    type.Base<SvBaseObject>()
        .Field("ResultRoot", &SvPopup_Result::ResultRoot)
        .Field("OutGlowImage", &SvPopup_Result::OutGlowImage)
        .Field("Sprites", &SvPopup_Result::Sprites)
        .Field("ScoreTexts", &SvPopup_Result::ScoreTexts)
        .Field("CorrectAnswerTexts", &SvPopup_Result::CorrectAnswerTexts)
        .Field("WrongTexts", &SvPopup_Result::WrongTexts)
        .Field("PendingSaveNote", &SvPopup_Result::PendingSaveNote)
        .Field("_resultIdx", &SvPopup_Result::_resultIdx)
        .Method("OnClick_Exit", &SvPopup_Result::OnClick_Exit)
        .Method("OnClick_RankInfo", &SvPopup_Result::OnClick_RankInfo)
        .Method("OnClick_SubStage", &SvPopup_Result::OnClick_SubStage);
}

void SvPopup_Result::OnEnable() {
    if (SvRoot* root = Root()) root->SetUIBlur(true, &GetNode(), 0, kBlurRadius);

    // The reflected index may hold another value, so it is set before anything is looked up with
    // it. It indexes ResultRoot, Sprites and the three text arrays alike, so it must stay below
    // LayoutCount.
    _resultIdx = 0;
    for (const Handle<Node>& layout : ResultRoot)
        if (Node* node = layout.Get()) node->SetActive(false);
    if (Node* node = ResultRoot[_resultIdx].Get()) node->SetActive(true);
    if (Image* glow = OutGlowImage.Get()) glow->sprite = Sprites[_resultIdx];

    if (const SvScene_MainGame* match = SvScene_MainGame::FromRoot()) {
        SetText(ScoreTexts[_resultIdx], match->StageInfo.Score);
        SetText(CorrectAnswerTexts[_resultIdx], match->StageInfo.CorrectAnswer);
        SetText(WrongTexts[_resultIdx], match->StageInfo.Wrong);
    } else {
        KLogger::WriteWarning("SvPopup_Result::OnEnable - there is no match to show the result of");
    }

    // Every match that runs out of time clears its stage; the server keeps no score.
    if (Node* note = PendingSaveNote.Get()) note->SetActive(false);
    // Remembered for OnUpdate, since a guest sends nothing and so has no save to wait for.
    reported_ = !NetworkManager::isGuestLogin;
    // The stored choices count from zero and the request from one: a stored sub stage of 0 goes
    // out as 1.
    if (reported_)
        NetworkManager::StageClear(static_cast<int>(SvNetDataCenter::Grade) + 1,
                                   static_cast<int>(SvNetDataCenter::MainStage) + 1,
                                   static_cast<int>(SvNetDataCenter::SubStage) + 1);
    // Run at once, after the report, so the note is already right when the popup first appears.
    OnUpdate();
}

void SvPopup_Result::OnUpdate() {
    Node* note = PendingSaveNote.Get();
    if (!note) return;
    // LastSave is shared rather than tied to this popup, so without reported_ a guest could see
    // the note for an earlier save.
    const bool waiting = reported_ && ProgressOutbox::LastSave() == ProgressOutbox::eLastSave::Waiting;
    if (note->ActiveSelf() != waiting) note->SetActive(waiting);
}

void SvPopup_Result::OnClick_Exit() {
    KEventHandler::ExecuteEvent(SvBase::OnClickButton, std::string("Exit"));

    // The lobby's sub stage buttons show the stars of the stage just played when it opens.
    auto* lobby = dynamic_cast<SvScene_Lobby*>(Scene_Lobby());
    const int grade = static_cast<int>(SvNetDataCenter::Grade);
    const int mainStage = static_cast<int>(SvNetDataCenter::MainStage);
    // Both values index StageInfos, so a choice out of range must not get past this test.
    if (lobby && grade >= 0 && grade < SvNetDataCenter::GradeCount && mainStage >= 0 &&
        mainStage < SvNetDataCenter::MainStageCount) {
        const auto& stages = SvNetDataCenter::StageInfos[grade][mainStage];
        // SubStageCount must not exceed the five handles of SubStage.StageInfos, as the array
        // index is unchecked.
        for (int i = 0; i < SvNetDataCenter::SubStageCount; ++i)
            if (SvSubStageInfo* info = lobby->SubStage.StageInfos[i].Get()) info->InitInfo(stages[i]);
    } else if (lobby) {
        KLogger::WriteWarning(
            "SvPopup_Result::OnClick_Exit - no stage is chosen; the sub stage buttons stay");
    }

    // No step is passed, so unlike the match's home button this way out picks no lobby popup.
    SvBackToLobby("SvPopup_Result::OnClick_Exit");
}

void SvPopup_Result::OnClick_RankInfo() {
    KEventHandler::ExecuteEvent(SvBase::OnClickButton, std::string("RankInfo"));
}

void SvPopup_Result::OnClick_SubStage() {
    KEventHandler::ExecuteEvent(SvBase::OnClickButton, std::string("SubStage"));
}

} // namespace Kavro::Sorvane
