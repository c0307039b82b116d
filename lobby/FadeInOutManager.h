// The splash fader: fades its panel in, holds it, fades it out, then loads the next engine
// scene. Panel, timings and scene name are set in the scene.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/ui/Canvas.h"

class FadeInOutManager : public Kavro::Component {
public:
    Kavro::Handle<Kavro::CanvasGroup> canvasGroup;
    float duration = 1.0f;      // seconds of one fade
    float showImageTIme = 1.0f; // seconds fully shown between the fades
    bool isCompleteFade = false;
    std::string nextSceneName;

    void FadeIn();
    void FadeOut();
    // One fade over `duration` on the engine's frame time; the fade-out ends by loading
    // `nextSceneName`.
    Kavro::Routine FadeInOut(bool isFadein);

    // Resource folder of the engine scenes the fader loads.
    static constexpr const char* kScenePath = "Scenes/";

protected:
    void OnStart() override;

private:
    Kavro::Routine StartFade();
    void SetOpacity(float value);
    void LoadNextScene();
};
