/*
 * Adds a small turn to the node's local rotation on each update.
 */
#include "framework/presentation/KRotateUI.h"

#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(KRotateUI, "Kavro.KRotateUI").Base<Component>().Field("Speed", &KRotateUI::Speed);

void KRotateUI::OnUpdate() {
    Transform& tm = GetTransform();
    // Speed 10 and a 0.5 second frame give 5 degrees.
    float degrees = Speed * GetEngine().GetTime().deltaTime;
    tm.SetLocalRotation(tm.LocalRotation() * Quaternion::AngleAxis(degrees, Vector3::Forward()));
}

} // namespace Kavro
