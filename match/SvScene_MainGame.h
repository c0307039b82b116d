// The match scene: prepares a match (music, board, quiz pool, start popup), runs its loop (game
// time, countdown, hint timer, picking, end of match), keeps score, combo and answer counts,
// and answers the match's buttons. It owns the match time scale: TimeScale 0 stops everything
// that runs on game time (the countdown, hints, abnormal durations); tweens and scheduler
// delays run on engine time and go on.
#pragma once

#include <string>

#include "framework/presentation/KScene.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
class NodeTemplate;
class Text;
} // namespace Kavro

namespace Kavro::Sorvane {

class SvLevel;
class SvPopup_Result;
class SvQuiz;

class SvScene_MainGame : public KScene {
public:
    struct NSetting {
        // The match's front user-interface layer.
        Handle<Node> PostMainGame;
        // Parent and template of the combo texts.
        Handle<Node> ComboRoot;
        std::shared_ptr<NodeTemplate> ComboTemplate;
        Handle<Node> Popup_RegenerateBlock;
        Handle<SvPopup_Result> Popup_Result;
        Handle<Node> Popup_Help;
        Handle<Node> Popup_Pause;
        Handle<Node> Popup_Start;
        // The rule text of the start popup.
        Handle<Text> PopupStart_Text;
        Handle<Node> Popup_ComingSoon;

        // Hides the front layer and every popup; with `start`, shows the front layer and the
        // start popup again.
        void Init(bool start);
    };

    struct NStageInfo {
        static constexpr int MakeQuizItv = 5;
        static constexpr float HintTime = 10.0f;
        static constexpr float RemainTime = 180.0f;

        float Time = RemainTime;
        float HintDelay = 0;
        int PrevScore = 0;
        int Score = 0;
        int Combo = 0;
        int MaxCombo = 0;
        int CorrectAnswer = 0;
        int Wrong = 0;
        float ScoreRate = 1;

        // Every field back to its start value.
        void Init(bool start);
    };

    // Match time scale (0 stops game time) and the extra factor of the countdown alone.
    static float TimeScale;
    static float TimerTimeScale;
    // This frame's game time and countdown time.
    static float DeltaTime;
    static float TimerDeltaTime;

    NSetting Setting;
    NStageInfo StageInfo;
    // The board and the quiz board; those on the scene's own node when the scene sets none.
    Handle<SvLevel> Level;
    Handle<SvQuiz> Quiz;

    // The match scene the root holds, when it is one (none otherwise).
    static SvScene_MainGame* FromRoot();

    // Sets TimeScale and posts "OnChangeTimeScale" with the new value.
    static void SetTimeScale(float timeScale);

    bool IsGameStart() const { return _gameStart; }
    bool canPicking() const;
    int GetCombo() const { return StageInfo.Combo; }
    // One more successful tap; every fifth opens a quiz when none is open.
    int AddCombo();
    void ResetCombo() { StageInfo.Combo = 0; }

    void OnClick_OK();
    void OnClick_Help();
    void OnClick_Pause();
    void OnClick_Continue(int index);
    void OnClick_Exit();
    void OnClick_BackHome();
    void OnClick_OpenComingSoon();
    void OnClick_CloseComingSoon();

    static void Reflect(TypeBuilder<SvScene_MainGame>& type);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
    void OnDisable() override;

private:
    bool _gameStart = false;
};

} // namespace Kavro::Sorvane
