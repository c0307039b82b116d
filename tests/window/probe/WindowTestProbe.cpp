#include "WindowTestProbe.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Text.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(WindowTestProbe, "Kavro.WindowTestProbe")
    .Base<Component>()
    .Field("label", &WindowTestProbe::label)
    .Field("clickedText", &WindowTestProbe::clickedText)
    .Method("OnClick", &WindowTestProbe::OnClick);

void WindowTestProbe::OnClick() {
    ++clicks;
    if (Text* t = label.Get()) t->SetText(clickedText);
    Log::Info("WindowTestProbe: clicked " + std::to_string(clicks) + " time" + (clicks == 1 ? "" : "s") +
              ".");
}

} // namespace Kavro
