/*
 * Keeps a display at its target by recomputing its place on each UpdatePlacement call. Initialize
 * stores the canvas and target as handles, which are looked up again at every use because either
 * may be destroyed in between. AnchorPoint gives the world point, and the canvas's HUD type
 * decides whether that point or its screen projection becomes the position.
 */
#include "framework/presentation/KHeadUpDisplay.h"

#include "framework/core/KEventHandler.h"
#include "framework/core/KEvents.h"
#include "framework/presentation/KHeadUpDisplayCanvas.h"
#include "framework/util/KLogger.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(eHudBillboardType, "Kavro.eHudBillboardType")
    .EnumMember("CameraLook", eHudBillboardType::CameraLook)
    .EnumMember("RotationY", eHudBillboardType::RotationY)
    .EnumMember("Max", eHudBillboardType::Max);

KAVRO_REGISTER_TYPE(KHeadUpDisplay, "Kavro.KHeadUpDisplay")
    .Base<KObject>()
    .Field("_billboardType", &KHeadUpDisplay::_billboardType)
    .Field("_offsetYPos", &KHeadUpDisplay::_offsetYPos);

const std::string KHeadUpDisplay::_default_path = "SharedData/GUI/Templates/HUD/";

void KHeadUpDisplay::Initialize(KHeadUpDisplayCanvas* hud_canvas, Transform* targetTM, Transform* parentTM) {
    _hudCanvas = Handle<KHeadUpDisplayCanvas>(hud_canvas);
    _targetTM = targetTM ? Handle<Node>(&targetTM->GetNode()) : Handle<Node>();
    // Cleared so that a display given a new target can report the loss of that one too.
    lostTargetLogged_ = false;
    Node* parent = parentTM ? &parentTM->GetNode() : (hud_canvas ? &hud_canvas->GetNode() : nullptr);
    if (parent) GetNode().SetParent(parent, false);
    // Raised last, so handlers already see the canvas, the target and the new parent.
    KEventHandler::ExecuteEvent(this, KEvents::OnHeadUpDisplayInitialized);
}

void KHeadUpDisplay::Destroy() {
    if (KHeadUpDisplayCanvas* canvas = _hudCanvas.Get()) {
        canvas->RemoveHud(this);
        return;
    }
    KObject::Destroy();
}

void KHeadUpDisplay::SetAlpha(float alpha) {
    CanvasGroup* group = _canvas_group.Get();
    if (!group) {
        group = GetNode().GetComponent<CanvasGroup>();
        // Looked up again whenever the handle is empty, and added only when the node has none.
        if (!group) group = GetNode().AddComponent<CanvasGroup>();
        _canvas_group = Handle<CanvasGroup>(group);
    }
    group->alpha = alpha;
    bool visible = alpha > 0;
    // Fading from 0.8 to 0.5 leaves the active state alone; reaching 0 switches the node off, and
    // 0.1 switches it on again.
    if (GetNode().ActiveSelf() != visible) GetNode().SetActive(visible);
}

Transform* KHeadUpDisplay::TargetTM() const {
    Node* target = _targetTM.Get();
    return target ? &target->GetTransform() : nullptr;
}

eHudType KHeadUpDisplay::HudType() const {
    KHeadUpDisplayCanvas* canvas = _hudCanvas.Get();
    return canvas ? canvas->HudType() : eHudType::None;
}

bool KHeadUpDisplay::AnchorPoint(Vector3& anchor) const {
    Node* target = _targetTM.Get();
    if (!target) return false;
    // On failure the anchor is left unwritten. A target at (2, 0, 5) with an offset of 1.5 gives
    // (2, 1.5, 5).
    anchor = target->GetTransform().Position() + Vector3::Up() * _offsetYPos;
    return true;
}

void KHeadUpDisplay::UpdatePlacement() {
    KHeadUpDisplayCanvas* canvas = _hudCanvas.Get();
    if (!canvas) return;
    Camera* camera = canvas->GetCamera();
    if (!camera) {
        camera = Camera::Main();
        // The main camera is stored in the canvas, so later calls find it there.
        canvas->SetCamera(camera);
    }
    if (camera) UpdatePlacement(*camera, nullptr);
}

void KHeadUpDisplay::UpdatePlacement(const Camera& camera, const Matrix4x4* canvasWorldToLocal) {
    KHeadUpDisplayCanvas* canvas = _hudCanvas.Get();
    if (!canvas) return;
    Vector3 anchor;
    if (!AnchorPoint(anchor)) {
        // Expired tells a destroyed target from one never given, which stays silent; the flag
        // keeps a per-frame call from repeating the warning.
        if (_targetTM.Expired() && !lostTargetLogged_) {
            lostTargetLogged_ = true;
            KLogger::WriteWarning(
                "KHeadUpDisplay: the target of \"{0}\" was destroyed; the display stays where it was.",
                GetNode().Name());
        }
        return;
    }
    Transform& tm = GetTransform();
    switch (canvas->HudType()) {
    case eHudType::World3D:
        tm.SetPosition(anchor);
        // CameraLook copies the whole camera rotation, while RotationY keeps only the yaw: a
        // camera at pitch 30, yaw 90 gives (0, 90, 0), so the display stays upright.
        if (_billboardType == eHudBillboardType::CameraLook)
            tm.SetRotation(camera.GetTransform().Rotation());
        else if (_billboardType == eHudBillboardType::RotationY)
            tm.SetRotation(Quaternion::Euler(0, camera.GetTransform().EulerAngles().y, 0));
        break;
    case eHudType::Overlay2D: {
        Vector3 screen = camera.WorldToScreenPoint(anchor);
        if (screen.z < 0) screen.x = -10000; // behind the camera: off screen
        // The matrix leads into the canvas node's space, so its result is a valid local position
        // only for a direct child; other displays set the world position.
        if (canvasWorldToLocal && GetNode().Parent() == &canvas->GetNode())
            tm.SetLocalPosition(canvasWorldToLocal->MultiplyPoint(screen));
        else
            tm.SetPosition(screen);
        // Reset on each placement, so a rotation or scale set elsewhere on an overlay display does
        // not last.
        tm.SetLocalRotation(Quaternion::Identity());
        tm.SetLocalScale(Vector3::One());
        break;
    }
    default:
        break;
    }
}

} // namespace Kavro
