// The head-up displays of one kind on one canvas node. Late in every frame it places each of
// its HUDs over its target and, when a fade distance is set, fades them by their distance from
// the camera: invisible up to _fadeDistance, fully visible from _fadeDistance + 2 on.
#pragma once

#include <vector>

#include "framework/presentation/eHudType.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace Kavro {

class Camera;
class Canvas;
class KHeadUpDisplay;

class KHeadUpDisplayCanvas : public Component {
public:
    eHudType _hudType = eHudType::Overlay2D;
    // World units; 0 or below turns fading off (set on the node).
    float _fadeDistance = 0;

    void Initialize(eHudType hud_type, Canvas* canvas, Camera* camera);

    // Appends the HUD and returns it; none for none.
    KHeadUpDisplay* AddHud(KHeadUpDisplay* hud);
    // Destroys the HUD's node and takes it off the list; false for none.
    bool RemoveHud(KHeadUpDisplay* hud);
    // Destroys every HUD's node, then empties the list.
    void ClearHud();
    // None when idx is not below the count.
    KHeadUpDisplay* GetHud(int idx) const;
    int HudCount() const { return static_cast<int>(_huds.size()); }

    eHudType HudType() const { return _hudType; }
    float FadeDistance() const { return _fadeDistance; }
    Canvas* GetCanvas() const { return _canvas.Get(); }
    Camera* GetCamera() const { return _camera.Get(); }
    void SetCamera(Camera* camera);

    // Alpha for a HUD `distance` world units from the camera, 1 when fading is off.
    static float FadeAlpha(float distance, float fadeDistance);

protected:
    void OnLateUpdate() override;

private:
    Handle<Canvas> _canvas;
    Handle<Camera> _camera;
    std::vector<Handle<KHeadUpDisplay>> _huds;
};

} // namespace Kavro
