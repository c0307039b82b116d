/*
 * Hands effect instances out and takes them back for reuse. AddEffect moves an effect out of the
 * pool kept under its template's name, or builds a new one, and notes the hand-out; Remove finds
 * the way back through the name of the effect's node. That name links the two, so renaming a live
 * effect's node would cut it off from its pool. DestroyAll ends whatever the record of hand-outs
 * lists, and OnUpdate refreshes the shared effect time.
 */
#include "match/effects/SvEffectManager.h"

#include <algorithm>
#include <utility>

#include "framework/util/KLogger.h"
#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/scene/NodeTemplate.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvEffectManager::NObjectRoot, "Kavro.Sorvane.SvEffectManager.NObjectRoot")
    .Field("DestroyRoots", &SvEffectManager::NObjectRoot::DestroyRoots);
KAVRO_REGISTER_TYPE(SvEffectManager::NTemplates, "Kavro.Sorvane.SvEffectManager.NTemplates")
    .Field("DestroyBlocks", &SvEffectManager::NTemplates::DestroyBlocks)
    .Field("StarGoal", &SvEffectManager::NTemplates::StarGoal);
KAVRO_REGISTER_TYPE(SvEffectManager::NSoundTemplates, "Kavro.Sorvane.SvEffectManager.NSoundTemplates")
    .Field("CountDown", &SvEffectManager::NSoundTemplates::CountDown)
    .Field("StartSignal", &SvEffectManager::NSoundTemplates::StartSignal);
KAVRO_REGISTER_TYPE(SvEffectManager, "Kavro.Sorvane.SvEffectManager");

Handle<SvEffectManager> SvEffectManager::s_instance;
float SvEffectManager::DeltaTime = 0;
float SvEffectManager::TimeScale = 1;

void SvEffectManager::Reflect(TypeBuilder<SvEffectManager>& type) {
    type.Base<SvBaseObject>()
        .Field("ObjectRoot", &SvEffectManager::ObjectRoot)
        .Field("Templates", &SvEffectManager::Templates)
        .Field("SoundTemplates", &SvEffectManager::SoundTemplates)
        .Field("_activeEffects", &SvEffectManager::_activeEffects)
        .Field("_effect_pools", &SvEffectManager::_effect_pools)
        .Method("Remove", &SvEffectManager::Remove)
        .Method("DestroyAll", &SvEffectManager::DestroyAll);
}

// Templates made in code whose root nodes share a name also share a pool, so such names have to be
// distinct.
std::string SvEffectManager::TemplateName(const NodeTemplate& effectTemplate) {
    return effectTemplate.Path().empty() ? effectTemplate.Root().DisplayName() : effectTemplate.Path();
}

void SvEffectManager::OnCreate() {
    s_instance = Handle<SvEffectManager>(this);
}

void SvEffectManager::OnUpdate() {
    DeltaTime = GetEngine().GetTime().deltaTime * TimeScale;
}

SvEffectBase* SvEffectManager::AddEffect(const std::shared_ptr<NodeTemplate>& effectTemplate, Node* parent,
                                         bool (*accepts)(SvEffectBase*), SvEffectBase* (*find)(Node*)) {
    if (!effectTemplate) {
        KLogger::WriteError("SvEffectManager::Add - there is no effect template");
        return nullptr;
    }
    Node* target = parent ? parent : &GetNode();
    const std::string name = TemplateName(*effectTemplate);

    // The lookup creates the pool when the name is new. That empty entry is what lets Remove
    // accept the effect later, since Remove only searches and never adds a pool.
    EffectList& pool = _effect_pools[name];
    // A pooled node lives only as long as its parent; those gone with theirs are dropped.
    std::erase_if(pool, [](const Handle<SvEffectBase>& e) { return !e; });
    SvEffectBase* effect = nullptr;
    // Only the front is tried. When it is not of the class asked for, it stays pooled and a new
    // instance is built.
    if (!pool.empty() && accepts(pool.front().Get())) {
        effect = pool.front().Get();
        pool.erase(pool.begin());
        Node& node = effect->GetNode();
        // Moved while still inactive, so that the effect starts playing under its new parent and
        // not under the old one.
        node.SetParent(target, false);
        node.SetActive(true);
    } else {
        Node* instance = effectTemplate->Instantiate(GetEngine(), target);
        if (!instance) {
            KLogger::WriteError("SvEffectManager::Add - the template '{0}' could not be built", name);
            return nullptr;
        }
        effect = find(instance);
        if (!effect) {
            KLogger::WriteError(
                "SvEffectManager::Add - the template '{0}' holds no effect of the class asked for", name);
            // The instance already hangs under the target, so it has to be destroyed or it would
            // stay there with nobody to return it.
            GetEngine().Destroy(instance);
            return nullptr;
        }
        // The effect may sit on a child of the instance, so the name goes on the effect's own
        // node, the one Remove reads.
        effect->GetNode().SetName(name);
    }
    _activeEffects[name].emplace_back(effect);
    return effect;
}

bool SvEffectManager::Remove(SvEffectBase* effect) {
    if (!effect) return false;
    Node& node = effect->GetNode();
    auto it = _effect_pools.find(node.Name());
    if (it == _effect_pools.end()) return false;
    node.SetActive(false);
    // Pooled once only, however often it is taken back: a node in the pool twice would be
    // handed to two callers at the same time.
    EffectList& pool = it->second;
    if (std::find(pool.begin(), pool.end(), Handle<SvEffectBase>(effect)) == pool.end())
        pool.emplace_back(effect);
    if (effect->ResetParent && node.Parent() != &GetNode()) node.SetParent(&GetNode(), false);
    return true;
}

void SvEffectManager::DestroyAll(bool immediate) {
    // Taken out first, so an effect class that hands out effects while ending cannot change
    // the lists being walked.
    EffectMap active = std::move(_activeEffects);
    // A moved-from map is valid but its content is unspecified, hence the explicit clear.
    _activeEffects.clear();
    // Handles of effects that were destroyed along with their parent give null and are skipped.
    for (auto& [name, effects] : active)
        for (const Handle<SvEffectBase>& handle : effects)
            if (SvEffectBase* effect = handle.Get()) effect->Destroy(immediate);
}

} // namespace Kavro::Sorvane
