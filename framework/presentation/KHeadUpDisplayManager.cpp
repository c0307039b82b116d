/*
 * Puts HUD canvases on a user-interface canvas and turns node templates into HUDs registered on
 * them. Creation fills the list of HUD canvases, and a HUD request later picks the first live
 * entry of its type. That choice is made only once the template has loaded, so canvases added or
 * destroyed during the load are taken into account. The manager, target and parent are held as
 * handles across the wait and looked up again before use.
 */
#include "framework/presentation/KHeadUpDisplayManager.h"

#include "framework/presentation/KAssetManager.h"
#include "framework/presentation/KHeadUpDisplay.h"
#include "framework/presentation/KHeadUpDisplayCanvas.h"
#include "framework/util/KLogger.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(KHeadUpDisplayManager, "Kavro.KHeadUpDisplayManager")
    .Base<Component>()
    .Field("_defaultCanvas", &KHeadUpDisplayManager::_defaultCanvas)
    .Field("_damageFontCanvas", &KHeadUpDisplayManager::_damageFontCanvas)
    .Field("_templatePrefix", &KHeadUpDisplayManager::_templatePrefix)
    .Field("_damageFontTemplate", &KHeadUpDisplayManager::_damageFontTemplate);

void KHeadUpDisplayManager::OnCreate() {
    if (!_defaultCanvas) _defaultCanvas = Handle<Canvas>(GetEngine().FindObjectOfType<Canvas>());
    if (Canvas* canvas = _defaultCanvas.Get()) {
        // Only the screen-space HUD canvas becomes the default one; the world one is reached by
        // its type or its index.
        _defaultHudCanvas =
            Handle<KHeadUpDisplayCanvas>(MakeHudCanvas(eHudType::Overlay2D, canvas, Camera::Main()));
        MakeHudCanvas(eHudType::World3D, canvas, Camera::Main());
    }
    // Comes after the search above, so that a canvas found there also serves the damage numbers.
    if (!_damageFontCanvas) _damageFontCanvas = _defaultCanvas;
}

KHeadUpDisplayCanvas* KHeadUpDisplayManager::MakeHudCanvas(eHudType hud_type, Canvas* canvas,
                                                           Camera* camera) {
    if (!canvas) {
        KLogger::WriteError("KHeadUpDisplayManager.MakeHudCanvas error: canvas cannot be null.");
        return nullptr;
    }
    // Adds a new component on each call, so one canvas node can carry several HUD canvases, as it
    // does after OnCreate.
    auto* hud_canvas = canvas->GetNode().AddComponent<KHeadUpDisplayCanvas>();
    hud_canvas->Initialize(hud_type, canvas, camera);
    AddHudCanvas(hud_canvas);
    return hud_canvas;
}

bool KHeadUpDisplayManager::AddHudCanvas(KHeadUpDisplayCanvas* hud_canvas) {
    if (!hud_canvas) return false;
    // The order of these calls sets the indexes that GetHudCanvas(int) takes.
    _hudCanvas.emplace_back(hud_canvas);
    return true;
}

KHeadUpDisplayCanvas* KHeadUpDisplayManager::GetHudCanvas(int idx) const {
    if (idx < 0 || idx >= static_cast<int>(_hudCanvas.size())) return nullptr;
    // A destroyed canvas keeps its place in the list, so its index gives none and the later
    // indexes do not shift.
    return _hudCanvas[static_cast<std::size_t>(idx)].Get();
}

KHeadUpDisplayCanvas* KHeadUpDisplayManager::GetHudCanvas(eHudType type) const {
    // Skips destroyed entries; of several canvases of one type the one registered first wins.
    for (const auto& h : _hudCanvas)
        if (KHeadUpDisplayCanvas* c = h.Get(); c && c->HudType() == type) return c;
    return nullptr;
}

// Leaves destroyed canvases out, so positions in the result can differ from the indexes of
// GetHudCanvas(int).
std::vector<KHeadUpDisplayCanvas*> KHeadUpDisplayManager::HudCanvas() const {
    std::vector<KHeadUpDisplayCanvas*> all;
    for (const auto& h : _hudCanvas)
        if (KHeadUpDisplayCanvas* c = h.Get()) all.push_back(c);
    return all;
}

Task<KHeadUpDisplay*> KHeadUpDisplayManager::MakeHud(eHudType hud_type, std::string template_name,
                                                     Transform* targetTM, Transform* parentTM) {
    // The pointers become handles before the load begins. The two flags passed on tell "no target
    // was given" from "the target has since been destroyed", as the handle is empty in both cases.
    Handle<Node> target = targetTM ? Handle<Node>(&targetTM->GetNode()) : Handle<Node>();
    Handle<Node> parent = parentTM ? Handle<Node>(&parentTM->GetNode()) : Handle<Node>();
    return MakeHudLater(Handle<KHeadUpDisplayManager>(this), hud_type, _templatePrefix + template_name,
                        target, targetTM != nullptr, parent, parentTM != nullptr);
}

Task<KHeadUpDisplay*> KHeadUpDisplayManager::MakeHudLater(Handle<KHeadUpDisplayManager> self,
                                                          eHudType hud_type, std::string assetName,
                                                          Handle<Node> target, bool hadTarget,
                                                          Handle<Node> parent, bool hadParent) {
    // The packed resources: the one kind of store that can hold templates here.
    Node* node = co_await KAssetManager::InstantiateAsync(eAssetType::EngineResources, assetName,
                                                          Vector3::Zero(), Quaternion::Identity(), nullptr);
    if (!node) {
        KLogger::WriteWarning("KHeadUpDisplayManager.MakeHud: no HUD template \"{0}\".", assetName);
        co_return nullptr;
    }
    auto* hud = node->GetComponent<KHeadUpDisplay>();
    if (!hud) {
        KLogger::WriteWarning("KHeadUpDisplayManager.MakeHud: \"{0}\" has no KHeadUpDisplay.", assetName);
        co_return nullptr;
    }
    // Taken from the new node, because the manager itself may be gone after the wait and the node
    // may still have to be destroyed.
    Engine& engine = node->GetEngine();
    KHeadUpDisplayCanvas* canvas = self ? self->GetHudCanvas(hud_type) : nullptr;
    const char* refusal = nullptr;
    // The first reason that applies is the one logged; a missing canvas hides a lost target or
    // parent.
    if (!canvas)
        refusal = "there is no HUD canvas of that type";
    else if (hadTarget && !target)
        refusal = "its target was destroyed while it loaded";
    else if (hadParent && !parent)
        refusal = "its parent was destroyed while it loaded";
    if (refusal) {
        KLogger::WriteWarning("KHeadUpDisplayManager.MakeHud: \"{0}\" was not made: {1}.", assetName,
                              std::string(refusal));
        engine.Destroy(node);
        co_return nullptr;
    }
    Node* targetNode = target.Get();
    Node* parentNode = parent.Get();
    // Initialised before it joins the canvas's list, so the canvas does not place a HUD that has
    // no target set yet. Nothing is waited for after the checks above.
    hud->Initialize(canvas, targetNode ? &targetNode->GetTransform() : nullptr,
                    parentNode ? &parentNode->GetTransform() : nullptr);
    canvas->AddHud(hud);
    co_return hud;
}

} // namespace Kavro
