/*
 * Shows one progress fraction in two places, a slider and a percentage text, and skips whichever
 * of the two is not set on the node.
 */
#include "framework/presentation/KWindow_Loading.h"

#include "framework/util/KFormat.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(KWindow_Loading, "Kavro.KWindow_Loading").Base<KWindow_base>();

Handle<KWindow_Loading> KWindow_Loading::s_Instance;

void KWindow_Loading::Reflect(TypeBuilder<KWindow_Loading>& type) {
    type.Field("LoadingSlider", &KWindow_Loading::LoadingSlider)
        .Field("LoadingPercent", &KWindow_Loading::LoadingPercent)
        .Method("SetProgress", &KWindow_Loading::SetProgress);
}

void KWindow_Loading::OnCreate() {
    KWindow_base::OnCreate();
    // Recorded as soon as the window is created, so Instance() finds it before it is first shown.
    s_Instance = Handle<KWindow_Loading>(this);
}

void KWindow_Loading::OnEnable() {
    KWindow_base::OnEnable();
    if (Slider* slider = LoadingSlider.Get()) slider->SetValue(0);
    if (Text* percent = LoadingPercent.Get()) percent->SetText("0 %");
}

// Nothing is clamped: callers keep to 0 to 1, since 1.2 would read "120 %".
void KWindow_Loading::SetProgress(float progress) {
    if (Slider* slider = LoadingSlider.Get()) slider->SetValue(progress);
    if (Text* percent = LoadingPercent.Get()) percent->SetText(KFormat("{0:0} %", progress * 100.0f));
}

} // namespace Kavro
