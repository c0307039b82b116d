// A main stage button of the lobby: clickable unless locked, with three star images lit for the
// stage's stars.
//
// The field Button hides the engine class inside derived classes: write Kavro::Button there.
#pragma once

#include <array>

#include "app/SvBaseObject.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
class Button;
class Image;
} // namespace Kavro

namespace Kavro::Sorvane {

class SvMainStageInfo : public SvBaseObject {
public:
    Handle<Kavro::Button> Button;
    std::array<Handle<Image>, 3> StarImages{};

    // Interactable exactly when not locked; the first `starCount` stars on, the rest off.
    void InitInfo(bool isLock, int starCount);

    static void Reflect(TypeBuilder<SvMainStageInfo>& type);
};

} // namespace Kavro::Sorvane
