#include "lobby/FadeInOutManager.h"

#include <typeinfo>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneFile.h"

KAVRO_REGISTER_TYPE(FadeInOutManager, "FadeInOutManager")
    .Base<Kavro::Component>()
    .Field("canvasGroup", &FadeInOutManager::canvasGroup)
    .Field("duration", &FadeInOutManager::duration)
    .Field("showImageTIme", &FadeInOutManager::showImageTIme)
    .Field("nextSceneName", &FadeInOutManager::nextSceneName)
    .Method("FadeIn", &FadeInOutManager::FadeIn)
    .Method("FadeOut", &FadeInOutManager::FadeOut);

void FadeInOutManager::OnStart() {
    if (!canvasGroup) Kavro::Log::Warning("FadeInOutManager: canvasGroup is not set; nothing is faded.");
    StartRoutine(StartFade());
}

void FadeInOutManager::FadeIn() {
    StartRoutine(FadeInOut(true));
}

void FadeInOutManager::FadeOut() {
    StartRoutine(FadeInOut(false));
}

Kavro::Routine FadeInOutManager::StartFade() {
    StartRoutine(FadeInOut(true));
    co_yield Kavro::WaitUntil{[this] { return isCompleteFade; }};
    co_yield Kavro::WaitForSeconds{showImageTIme};
    StartRoutine(FadeInOut(false));
}

Kavro::Routine FadeInOutManager::FadeInOut(bool isFadein) {
    float timer = 0;
    SetOpacity(isFadein ? 0.0f : 1.0f);
    // A zero or negative duration skips the loop and lands on the end value at once.
    while (timer < duration) {
        const float progress = timer / duration;
        SetOpacity(isFadein ? progress : 1.0f - progress);
        co_yield Kavro::NextFrame{};
        timer += GetEngine().GetTime().deltaTime;
    }
    if (isFadein) {
        SetOpacity(1.0f);
        isCompleteFade = true;
    } else {
        SetOpacity(0.0f);
        LoadNextScene();
    }
}

void FadeInOutManager::SetOpacity(float value) {
    if (Kavro::CanvasGroup* group = canvasGroup.Get()) group->alpha = value;
}

void FadeInOutManager::LoadNextScene() {
    if (nextSceneName.empty()) {
        Kavro::Log::Error("FadeInOutManager: nextSceneName is not set; no scene is loaded.");
        return;
    }
    const std::string path = kScenePath + nextSceneName;
    // Unloading first and finding nothing to load would leave an empty screen.
    if (!Kavro::Resources::Locate(typeid(Kavro::SceneFile), path)) {
        Kavro::Log::Error("FadeInOutManager: scene \"" + path + "\" was not found; the current scene stays.");
        return;
    }
    Kavro::Engine& engine = GetEngine();
    engine.UnloadSceneNodes();
    // The old scene's nodes go at the end of this frame; the new one is built at the start of
    // the next, so its components never meet the leaving ones.
    engine.MainThread().Post([&engine, path] { Kavro::SceneFile::Load(engine, path); });
}
