// A head-up display: a label or marker that follows a target node every frame, either as a
// screen point over everything (Overlay2D canvases) or placed in the world and turned towards
// the camera (World3D canvases). Its canvas places it late in every frame and fades it by
// distance; a HUD made from a template is initialised by KHeadUpDisplayManager::MakeHud.
#pragma once

#include <string>

#include "framework/core/KObject.h"
#include "framework/presentation/eHudBillboardType.h"
#include "framework/presentation/eHudType.h"
#include "platform/core/Object.h"
#include "platform/math/Matrix4x4.h"

namespace Kavro {

class Camera;
class CanvasGroup;
class KHeadUpDisplayCanvas;
class Transform;

class KHeadUpDisplay : public KObject {
public:
    // Set on the node.
    eHudBillboardType _billboardType = eHudBillboardType::CameraLook;
    // Height above the target's position, in world units (set on the node).
    float _offsetYPos = 0;

    // Where HUD templates used to be kept; read by no operation.
    static const std::string _default_path;

    // Keeps the canvas and the target, attaches the node under `parentTM` (under the canvas's
    // node when none) and raises the entity event "OnHeadUpDisplayInitialized" on this HUD.
    virtual void Initialize(KHeadUpDisplayCanvas* hud_canvas, Transform* targetTM, Transform* parentTM);

    // Leaves its canvas (which destroys the node); without a canvas the node is destroyed.
    void Destroy() override;

    // The alpha group of the node (added when missing) takes `alpha`; the node is active
    // exactly when alpha > 0.
    void SetAlpha(float alpha);

    // Moves the HUD to its target's anchor for this frame, as its HUD type says. Does nothing
    // without a canvas or a target (a destroyed target is logged once).
    void UpdatePlacement();
    // The same with this frame's camera (not none) and, for a HUD whose parent is its canvas's
    // node, that node's world-to-local matrix (computed once per frame by the canvas).
    void UpdatePlacement(const Camera& camera, const Matrix4x4* canvasWorldToLocal);

    // The target's world position raised by the offset; false when there is no target.
    bool AnchorPoint(Vector3& anchor) const;

    eHudBillboardType Billboard_type() const { return _billboardType; }
    float OffsetYPos() const { return _offsetYPos; }
    KHeadUpDisplayCanvas* HudCanvas() const { return _hudCanvas.Get(); }
    // The target's placement, none once the target is destroyed.
    Transform* TargetTM() const;
    // Its canvas's HUD type (None without a canvas).
    eHudType HudType() const;

private:
    Handle<KHeadUpDisplayCanvas> _hudCanvas;
    Handle<Node> _targetTM;
    Handle<CanvasGroup> _canvas_group;
    bool lostTargetLogged_ = false;
};

} // namespace Kavro
