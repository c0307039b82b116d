#include "framework/presentation/KHeadUpDisplayCanvas.h"

#include <algorithm>

#include "framework/presentation/KHeadUpDisplay.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(eHudType, "Kavro.eHudType")
    .EnumMember("Overlay2D", eHudType::Overlay2D)
    .EnumMember("World3D", eHudType::World3D)
    .EnumMember("Max", eHudType::Max)
    .EnumMember("None", eHudType::None);

KAVRO_REGISTER_TYPE(KHeadUpDisplayCanvas, "Kavro.KHeadUpDisplayCanvas")
    .Base<Component>()
    .Field("_hudType", &KHeadUpDisplayCanvas::_hudType)
    .Field("_fadeDistance", &KHeadUpDisplayCanvas::_fadeDistance);

void KHeadUpDisplayCanvas::Initialize(eHudType hud_type, Canvas* canvas, Camera* camera) {
    _hudType = hud_type;
    _canvas = Handle<Canvas>(canvas);
    _camera = Handle<Camera>(camera);
}

void KHeadUpDisplayCanvas::SetCamera(Camera* camera) {
    _camera = Handle<Camera>(camera);
}

KHeadUpDisplay* KHeadUpDisplayCanvas::AddHud(KHeadUpDisplay* hud) {
    if (!hud) return nullptr;
    _huds.emplace_back(hud);
    return hud;
}

bool KHeadUpDisplayCanvas::RemoveHud(KHeadUpDisplay* hud) {
    if (!hud) return false;
    std::erase_if(_huds, [hud](const Handle<KHeadUpDisplay>& h) { return h.Get() == hud || !h; });
    GetEngine().Destroy(&hud->GetNode());
    return true;
}

void KHeadUpDisplayCanvas::ClearHud() {
    for (const Handle<KHeadUpDisplay>& h : _huds)
        if (KHeadUpDisplay* hud = h.Get()) GetEngine().Destroy(&hud->GetNode());
    _huds.clear();
}

KHeadUpDisplay* KHeadUpDisplayCanvas::GetHud(int idx) const {
    if (idx < 0 || idx >= static_cast<int>(_huds.size())) return nullptr;
    return _huds[static_cast<std::size_t>(idx)].Get();
}

float KHeadUpDisplayCanvas::FadeAlpha(float distance, float fadeDistance) {
    if (fadeDistance <= 0) return 1;
    return std::clamp((distance - fadeDistance) / 2.0f, 0.0f, 1.0f);
}

// The canvas, not each HUD, drives placement: a HUD faded out is an inactive node that gets no
// frame step of its own, yet must keep following its target to fade in again.
void KHeadUpDisplayCanvas::OnLateUpdate() {
    std::erase_if(_huds, [](const Handle<KHeadUpDisplay>& h) { return !h; });
    if (_huds.empty()) return;
    Camera* camera = _camera.Get();
    if (!camera) {
        camera = Camera::Main();
        _camera = Handle<Camera>(camera);
    }
    if (!camera) return;
    // One matrix for every HUD that hangs straight under this node.
    const Matrix4x4 toCanvas = GetTransform().WorldToLocalMatrix();
    for (const Handle<KHeadUpDisplay>& h : _huds)
        if (KHeadUpDisplay* hud = h.Get()) hud->UpdatePlacement(*camera, &toCanvas);

    if (!_canvas || _fadeDistance <= 0) return;
    Vector3 eye = camera->GetTransform().Position();
    for (const Handle<KHeadUpDisplay>& h : _huds) {
        KHeadUpDisplay* hud = h.Get();
        if (!hud) continue;
        // Measured in the world: a screen-space HUD's own position is in pixels.
        Vector3 at;
        if (!hud->AnchorPoint(at)) at = hud->GetTransform().Position();
        hud->SetAlpha(FadeAlpha(Vector3::Distance(eye, at), _fadeDistance));
    }
}

} // namespace Kavro
