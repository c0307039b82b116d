// Owns the head-up display canvases and makes HUDs from node templates. On creation it hosts a
// screen-space and a world HUD canvas (in that order) on the user-interface canvas set on its
// node, or on any canvas of the scene.
#pragma once

#include <string>
#include <vector>

#include "framework/core/KSingleton.h"
#include "framework/presentation/eHudType.h"
#include "platform/core/Object.h"
#include "platform/core/Task.h"

namespace Kavro {

class Camera;
class Canvas;
class KHeadUpDisplay;
class KHeadUpDisplayCanvas;
class Transform;

class KHeadUpDisplayManager : public KSingleton<KHeadUpDisplayManager> {
public:
    // Set on the node; found on creation when left out.
    Handle<Canvas> _defaultCanvas;
    // Canvas of floating damage numbers; the default canvas when left out.
    Handle<Canvas> _damageFontCanvas;
    // Put in front of every HUD template name.
    std::string _templatePrefix;
    // Node template of a floating damage number (no operation here uses it).
    std::string _damageFontTemplate;

    // Makes a HUD from the template `_templatePrefix + template_name`, initialises it on the
    // canvas of `hud_type` over `targetTM` under `parentTM`, and completes with it. Completes
    // with none (with a log line) when nothing was made, the new node has no KHeadUpDisplay
    // (the node is left in the scene), there is no canvas of that type (the node is destroyed)
    // or the target was destroyed during the load (the node is destroyed).
    Task<KHeadUpDisplay*> MakeHud(eHudType hud_type, std::string template_name, Transform* targetTM,
                                  Transform* parentTM);

    // Adds a HUD canvas component to the canvas's node, initialises it and adds it to the list.
    KHeadUpDisplayCanvas* MakeHudCanvas(eHudType hud_type, Canvas* canvas, Camera* camera);
    bool AddHudCanvas(KHeadUpDisplayCanvas* hud_canvas);
    KHeadUpDisplayCanvas* GetHudCanvas(int idx) const;
    KHeadUpDisplayCanvas* GetHudCanvas(eHudType type) const;

    std::vector<KHeadUpDisplayCanvas*> HudCanvas() const;
    KHeadUpDisplayCanvas* DefaultHudCanvas() const { return _defaultHudCanvas.Get(); }
    Canvas* DefaultCanvas() const { return _defaultCanvas.Get(); }
    Canvas* DamageFontCanvas() const { return _damageFontCanvas.Get(); }

protected:
    void OnCreate() override;

private:
    static Task<KHeadUpDisplay*> MakeHudLater(Handle<KHeadUpDisplayManager> self, eHudType hud_type,
                                              std::string assetName, Handle<Node> target, bool hadTarget,
                                              Handle<Node> parent, bool hadParent);

    std::vector<Handle<KHeadUpDisplayCanvas>> _hudCanvas;
    Handle<KHeadUpDisplayCanvas> _defaultHudCanvas;
};

} // namespace Kavro
