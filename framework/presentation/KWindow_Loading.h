// A loading window: a progress bar (a slider, 0 to 1) and the percentage as text. Each time it
// is shown it starts again at "0 %".
#pragma once

#include "framework/presentation/KWindow_base.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

class Slider;
class Text;

class KWindow_Loading : public KWindow_base {
public:
    // The loading window created last (none before, and once it is destroyed).
    static KWindow_Loading* Instance() { return s_Instance.Get(); }

    // The bar at `progress` and the text "{0:0} %" of progress x 100 (0.456 shows "46 %").
    void SetProgress(float progress);

    Slider* GetLoadingSlider() const { return LoadingSlider.Get(); }
    Text* GetLoadingPercent() const { return LoadingPercent.Get(); }

    static void Reflect(TypeBuilder<KWindow_Loading>& type);

protected:
    void OnCreate() override;
    void OnEnable() override;

    Handle<Slider> LoadingSlider;
    Handle<Text> LoadingPercent;

private:
    static Handle<KWindow_Loading> s_Instance;
};

} // namespace Kavro
