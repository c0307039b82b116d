/*
 * Shows one running bonus as a label and a countdown. OnUpdate looks through the active states of
 * SvAbnormalManager for the badge's own kind and passes what it finds to Show, which toggles the
 * panel and fills both texts. Nothing is kept between frames, so the badge follows the manager
 * without any notice from it.
 */
#include "match/SvBonusBadge.h"

#include <cmath>
#include <cstdio>

#include "match/talk/SvAbnormal.h"
#include "match/talk/SvAbnormalManager.h"
#include "platform/core/Node.h"
#include "platform/ui/Text.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvBonusBadge, "Kavro.Sorvane.SvBonusBadge");

void SvBonusBadge::Reflect(TypeBuilder<SvBonusBadge>& type) {
    type.Base<SvBaseObject>()
        .Field("abnormalType", &SvBonusBadge::abnormalType)
        .Field("Panel", &SvBonusBadge::Panel)
        .Field("Label", &SvBonusBadge::Label)
        .Field("Seconds", &SvBonusBadge::Seconds);
}

std::string SvBonusBadge::LabelFor(const SvAbnormal& abnormal) {
    switch (abnormal.abnormalType) {
    case eAbnormalType::Score: {
        // Param[0] counts once per stack: 1.5 with two stacks gives 3 and prints "3". The 0.05
        // tolerance sends 1.97 to the whole branch, which prints "2" where one digit would give
        // "2.0".
        const float factor = abnormal.Param[0] * static_cast<float>(abnormal.CurrentStackCount);
        char text[32];
        // Whole factors without a fraction ("×2"), others with one digit ("×1.5").
        if (std::fabs(factor - std::round(factor)) < 0.05f)
            std::snprintf(text, sizeof text, "%d", static_cast<int>(std::lround(factor)));
        else
            std::snprintf(text, sizeof text, "%.1f", static_cast<double>(factor));
        return std::string("점수 ×") + text;
    }
    case eAbnormalType::Timer:
        return "시계 멈춤";
    default:
        return {};
    }
}

std::string SvBonusBadge::SecondsFor(float duration) {
    const int whole = duration > 0 ? static_cast<int>(std::ceil(duration)) : 0;
    return std::to_string(whole) + "초";
}

void SvBonusBadge::OnEnable() {
    Show(nullptr);
}

void SvBonusBadge::OnUpdate() {
    // The search does not stop at a match, so with several states of this kind the last one is
    // shown.
    const SvAbnormal* running = nullptr;
    if (const SvAbnormalManager* manager = SvAbnormalManager::Instance())
        for (const auto& abnormal : manager->ActiveAbnormals())
            // An expired state waits a frame in the remove set with its effect already gone.
            if (abnormal && abnormal->abnormalType == abnormalType && abnormal->Duration > 0 &&
                !manager->RemoveAbnormals().contains(abnormal))
                running = abnormal.get();
    Show(running);
}

void SvBonusBadge::Show(const SvAbnormal* running) {
    Node* panel = Panel.Get();
    // The panel is touched only when its state really changes, while the texts are set on each
    // running frame.
    if (panel && panel->ActiveSelf() != (running != nullptr)) panel->SetActive(running != nullptr);
    if (!running) return;
    if (Text* label = Label.Get()) label->SetText(LabelFor(*running));
    if (Text* seconds = Seconds.Get()) seconds->SetText(SecondsFor(running->Duration));
}

} // namespace Kavro::Sorvane
