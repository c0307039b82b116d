#include "app/SvRoot.h"

#include <utility>

#include "app/SvBase.h"
#include "app/SvQuitConfirm.h"
#include "app/SvSoundSettings.h"
#include "data/SvDataInfoManager.h"
#include "data/SvNetDataCenter.h"
#include "framework/core/KEventHandler.h"
#include "framework/presentation/KScene.h"
#include "framework/presentation/KSceneManager.h"
#include "framework/presentation/KSoundManager.h"
#include "framework/util/KLogger.h"
#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "platform/resources/TextAsset.h"
#include "platform/scene/MethodBinding.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/BlurPanel.h"
#include "platform/ui/Image.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvRoot::NManager, "Kavro.Sorvane.SvRoot.NManager")
    .Field("SceneManager", &SvRoot::NManager::SceneManager)
    .Field("SoundManager", &SvRoot::NManager::SoundManager)
    .Field("Lobby", &SvRoot::NManager::Lobby)
    .Field("MainGame", &SvRoot::NManager::MainGame);
KAVRO_REGISTER_TYPE(SvRoot::NSetting, "Kavro.Sorvane.SvRoot.NSetting")
    .Field("StartScene", &SvRoot::NSetting::StartScene)
    .Field("FadeInOut", &SvRoot::NSetting::FadeInOut)
    .Field("DataInfoJson", &SvRoot::NSetting::DataInfoJson);
KAVRO_REGISTER_TYPE(SvRoot::NResourceSetting, "Kavro.Sorvane.SvRoot.NResourceSetting")
    .Field("StarOnSprite", &SvRoot::NResourceSetting::StarOnSprite)
    .Field("StarOffSprite", &SvRoot::NResourceSetting::StarOffSprite)
    .Field("FruitSprites", &SvRoot::NResourceSetting::FruitSprites)
    .Field("BombSpirtes", &SvRoot::NResourceSetting::BombSpirtes)
    .Field("StoneSprites", &SvRoot::NResourceSetting::StoneSprites);
KAVRO_REGISTER_TYPE(SvRoot, "Kavro.Sorvane.SvRoot");

Handle<SvRoot> SvRoot::s_instance;

namespace {

constexpr float kFadeSeconds = 1.0f;
// The lobby scene's node name; the lobby's own class is not known here.
constexpr const char* kLobbySceneName = "SvScene_Lobby";
constexpr float kBlurRadius = 5.0f;

} // namespace

void SvRoot::Reflect(TypeBuilder<SvRoot>& type) {
    type.Base<Component>()
        .Field("Manager", &SvRoot::Manager)
        .Field("Setting", &SvRoot::Setting)
        .Field("ResourceSetting", &SvRoot::ResourceSetting)
        .Field("EngineCamera", &SvRoot::EngineCamera)
        .Field("UIBlurImage", &SvRoot::UIBlurImage)
        .Method("OnClick_Button", &SvRoot::OnClick_Button)
        .Method("OnClick_RankInfoClose", &SvRoot::OnClick_RankInfoClose);
}

// Leaves the image inactive, so a FadeIn before the first FadeOut completes at once.
void SvRoot::NSetting::Init() {
    if (Image* fade = FadeInOut.Get()) fade->GetNode().SetActive(false);
}

void SvRoot::OnCreate() {
    if (!s_instance) s_instance = Handle<SvRoot>(this);
    if (!EngineCamera) EngineCamera = Handle<Camera>(Camera::Main());
    // A missing or broken data file is logged by the load; the game goes on without quizzes.
    SvDataInfoManager::LoadAll(Setting.DataInfoJson.get());
    SvNetDataCenter::InitDatas();
    // The sound as this device's players left it, before the first music starts.
    SvSoundSettings::Load(Manager.SoundManager.Get());
}

void SvRoot::OnEnable() {
    // The window's close button asks first during a match.
    SvQuitConfirm::HandleWindowClose(GetEngine());
    Setting.Init();
    SetUIBlur(false, nullptr, 0, kBlurRadius);
    KEventHandler::RegisterEvent(SvBase::OnClickButton, KAnyHandler(this, &SvRoot::OnClick_Button));
    KSceneManager* sceneManager = Manager.SceneManager.Get();
    if (!sceneManager) {
        KLogger::WriteError("SvRoot::OnEnable - there is no scene manager to open '{0}'", Setting.StartScene);
        return;
    }
    // Nobody waits for the change: an unknown scene is logged by the manager, and a failing
    // change is logged when its task goes.
    sceneManager->ChangeScene(Setting.StartScene, nullptr, nullptr, false);
}

void SvRoot::OnDisable() {
    GetEngine().SetCloseHandler(nullptr);
    KEventHandler::UnregisterEvent(SvBase::OnClickButton, KAnyHandler(this, &SvRoot::OnClick_Button));
}

void SvRoot::SetUIBlur(bool active, Node* parent, int siblingIndex, float radius) {
    BlurPanel* blur = UIBlurImage.Get();
    if (!blur) return;
    Node& node = blur->GetNode();
    if (active) {
        if (parent) {
            // The local layout is kept: the panel stretches over its new parent as it did before.
            node.SetParent(parent, false);
            // The index counts among the new parent's children, so it is set only after the move.
            node.SetSiblingIndex(siblingIndex);
        }
        blur->SetFloat("_Radius", radius);
    }
    node.SetActive(active);
}

void SvRoot::FadeOut(std::function<void()> onComplete) {
    Image* fade = Setting.FadeInOut.Get();
    if (!fade) {
        // Without the image there is nothing to fade, but the screen change waiting on the
        // callback must still happen.
        KLogger::WriteWarning("SvRoot::FadeOut - there is no fade image; going on at once");
        // An omitted callback arrives as an empty std::function, and calling that throws
        // std::bad_function_call, hence the test before each call.
        if (onComplete) onComplete();
        return;
    }
    fade->GetNode().SetActive(true);
    // FadeOut returns while the tween is still running, so the callback is moved into the closure,
    // which owns it until the end.
    Tweens::FadeAlpha(fade, 1.0f, kFadeSeconds)
        ->SetEase(Ease::InCirc)
        .OnComplete([onComplete = std::move(onComplete)] {
            if (onComplete) onComplete();
        });
}

void SvRoot::FadeIn(std::function<void()> onComplete) {
    Image* fade = Setting.FadeInOut.Get();
    if (!fade || !fade->GetNode().ActiveSelf()) {
        if (onComplete) onComplete();
        return;
    }
    // The image may be destroyed during the second the tween takes, so the closure keeps a handle
    // and not the raw pointer.
    Handle<Image> target(fade);
    Tweens::FadeAlpha(fade, 0.0f, kFadeSeconds)
        ->SetEase(Ease::InCirc)
        .OnComplete([target, onComplete = std::move(onComplete)] {
            // Runs while the image is clear but still active, and may itself destroy the image, so
            // the handle is read only afterwards.
            if (onComplete) onComplete();
            if (Image* image = target.Get()) image->GetNode().SetActive(false);
        });
}

// The text goes unused but must stay in the signature, as the event carries one. The sound manager
// is found through its own instance, not through Manager.SoundManager.
void SvRoot::OnClick_Button(std::string) {
    if (KSoundManager* sound = KSoundManager::Instance())
        sound->PlayEffectSync(SvBase::ButtonSound1, 0.9f, 0);
}

void SvRoot::OnClick_RankInfoClose() {
    KScene* current = KScene::Current();
    if (!current || current->GetNode().Name() != kLobbySceneName) return;
    // The method is found by its text at run time, so renaming it in the lobby still compiles but
    // breaks this call.
    MethodBinding call{Handle<Component>(current), "OnClick_RankInfoClose", {}};
    call.Invoke();
}

} // namespace Kavro::Sorvane
