/*
 * Writes the match's remaining time as text; OnUpdate looks the match up again each frame and
 * passes StageInfo.Time through FormatTime.
 */
#include "match/SvTimerGroup.h"

#include "match/SvScene_MainGame.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvTimerGroup, "Kavro.Sorvane.SvTimerGroup");

void SvTimerGroup::Reflect(TypeBuilder<SvTimerGroup>& type) {
    type.Base<SvBaseObject>()
        .Field("TimerText", &SvTimerGroup::TimerText)
        .Field("TimerRect", &SvTimerGroup::TimerRect);
}

std::string SvTimerGroup::FormatTime(float seconds) {
    // The cast drops the fraction: 125.7 becomes 125 and reads "2 : 05", while 0.4, still more
    // than 0, reads "0 : 00".
    const int s = static_cast<int>(seconds);
    const int rest = s % 60;
    std::string text = std::to_string(s / 60) + " : ";
    if (rest >= 10)
        text += std::to_string(rest);
    else if (rest > 0)
        text += "0" + std::to_string(rest);
    else
        text += "00";
    return text;
}

void SvTimerGroup::OnUpdate() {
    const SvScene_MainGame* match = SvScene_MainGame::FromRoot();
    Text* text = TimerText.Get();
    if (!match || !text) return;
    // Once the time is up the text is left as it was; the result popup takes over.
    const float t = match->StageInfo.Time;
    if (t <= 0) return;
    text->SetText(FormatTime(t));
}

} // namespace Kavro::Sorvane
