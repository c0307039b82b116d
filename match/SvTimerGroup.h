// The remaining-time display of a match: minutes and seconds ("3 : 00", "0 : 09") of the
// match's countdown, refreshed every frame while time is left.
#pragma once

#include <functional>
#include <string>

#include "app/SvBaseObject.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
class RectTransform;
class Text;
} // namespace Kavro

namespace Kavro::Sorvane {

class SvTimerGroup : public SvBaseObject {
public:
    Handle<Text> TimerText;
    // Set in the scene; the display does not use it.
    Handle<RectTransform> TimerRect;

    // The text for `seconds` left (more than 0): whole minutes, " : ", two-digit seconds.
    static std::string FormatTime(float seconds);

    static void Reflect(TypeBuilder<SvTimerGroup>& type);

protected:
    void OnUpdate() override;

private:
    std::function<void()> _updateAction;
};

} // namespace Kavro::Sorvane
