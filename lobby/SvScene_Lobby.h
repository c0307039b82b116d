// The lobby: login, then grade, main stage and sub stage choice; the sub stage starts the match.
// Every button first raises "OnClickButton" with its label (the root plays the click sound).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "framework/presentation/KScene.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/InputField.h"

namespace Kavro {
class Text;
} // namespace Kavro

namespace Kavro::Sorvane {

class SvMainStageInfo;
class SvSubStageInfo;

class SvScene_Lobby : public KScene {
public:
    enum class ePopupType : std::int32_t {
        None = -1,
        Login = 0,
        Lobby = 1,
        GradeSelect = 2,
        MainStageSelect = 3,
        SubStageSelect = 4,
        MyInfo = 5,
        RankInfo = 6,
        Max = 7
    };
    static constexpr int PopupCount = static_cast<int>(ePopupType::Max);

    struct NSetting {
        Handle<Node> PostLobby;
        std::array<Handle<Node>, PopupCount> Popups{};

        // Hides all popups, then shows `popupType` unless it is None.
        void ActivePopup(ePopupType popupType);
        // Hides the main panel and all popups; with `start`, shows the main panel again.
        void Init(bool start);
        bool IsShown(ePopupType popupType) const;
    };
    struct NLoginInfo {
        bool IsGuest = false;
        Handle<InputField> Id;
        Handle<InputField> Password;
        InputField::ContentType PasswordContentType = InputField::ContentType::Password;

        // Not a guest, both fields empty, the password masked.
        void Reset();
    };
    struct NMainStage {
        std::array<Handle<SvMainStageInfo>, 6> StageInfos{};
    };
    struct NSubStage {
        Handle<Text> StageTitle;
        std::array<Handle<SvSubStageInfo>, 5> StageInfos{};
    };

    // The lobby created last (none before, and once it is destroyed).
    static SvScene_Lobby* Instance() { return instance.Get(); }

    NSetting Setting;
    NLoginInfo LoginInfo;
    NMainStage MainStage;
    NSubStage SubStage;

    void SetPopup(bool active, ePopupType popupType);

    void OnClick_GameStart();
    void OnClick_GameFinish();
    void OnClick_Login();
    void OnClick_GuestLogin();
    void OnClick_LoginClose();
    void OnClick_SignUp();
    void OnClick_FindIdAndPassword();
    void OnClick_GradeSelectClose();
    void OnClick_GradeSelect(int grade);
    void OnClick_LobbyClose();
    void OnClick_LobbyButton(int index);
    void OnClick_MyInfoClose();
    void OnClick_CloseComingSoon();
    void OnClick_RankInfoClose();
    void OnClick_MainStage(int idx);
    void OnClick_MainStageSelectClose();
    void OnClick_SubStage(int stage);
    void OnClick_SubStageSelectClose();

    // The five sub stage buttons from the catalogue of the selected grade and main stage.
    void RefreshSubStageInfos();

    static void Reflect(TypeBuilder<SvScene_Lobby>& type);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;
    void OnDisable() override;

private:
    static Handle<SvScene_Lobby> instance;
};

} // namespace Kavro::Sorvane
