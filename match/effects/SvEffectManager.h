// Hands effects out by template and takes them back into pools, so an effect node is made once
// and reused. Pools and the record of hand-outs are keyed by the template's name: its resource
// path when it was loaded from one, otherwise the name of its root node (templates made in
// code). An instantiated effect's node takes that name, which is how its return finds the pool.
//
// Effect time is the engine's frame time times TimeScale (which stays 1), so effects go on
// while the match is paused.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "app/SvBaseObject.h"
#include "match/effects/SvEffectBase.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
class NodeTemplate;
} // namespace Kavro

namespace Kavro::Sorvane {

class SvEffectManager : public SvBaseObject {
public:
    static constexpr int FruitKindCount = 6;
    using EffectList = std::vector<Handle<SvEffectBase>>;
    using EffectMap = std::map<std::string, EffectList>;

    // Parents of the pop effects, one per fruit kind (eFruitType 0..5).
    struct NObjectRoot {
        std::array<Handle<Node>, FruitKindCount> DestroyRoots{};
    };
    // The pop effect of each fruit kind, and the effect of a lit star.
    struct NTemplates {
        std::array<std::shared_ptr<NodeTemplate>, FruitKindCount> DestroyBlocks{};
        std::shared_ptr<NodeTemplate> StarGoal;
    };
    // Sound effect templates of the countdown and of the start signal; nothing plays them yet.
    struct NSoundTemplates {
        std::shared_ptr<NodeTemplate> CountDown;
        std::shared_ptr<NodeTemplate> StartSignal;
    };

    // The manager whose node was created last (none before, and once it is destroyed).
    static SvEffectManager* Instance() { return s_instance.Get(); }
    // Effect time of this frame: the engine's frame time times TimeScale.
    static float DeltaTime;
    static float TimeScale;

    NObjectRoot ObjectRoot;
    NTemplates Templates;
    NSoundTemplates SoundTemplates;

    // An effect made from `effectTemplate` under `parent` (none: the manager's node): the first
    // pooled one of the template's name, activated (which plays it), or a new instance. The
    // caller places it. None, with a log line, when there is no template or the template has
    // no effect of class T.
    template <class T = SvEffectBase>
    T* Add(const std::shared_ptr<NodeTemplate>& effectTemplate, Node* parent) {
        static_assert(std::is_base_of_v<SvEffectBase, T>, "effects derive from SvEffectBase");
        return static_cast<T*>(AddEffect(
            effectTemplate, parent, [](SvEffectBase* e) { return dynamic_cast<T*>(e) != nullptr; },
            [](Node* n) -> SvEffectBase* { return n->GetComponentInChildren<T>(true); }));
    }
    // Takes an effect back: deactivates its node, pools it and, with ResetParent, moves it under
    // the manager's node. False, and nothing changes, when no pool has the node's name.
    bool Remove(SvEffectBase* effect);
    // Ends every effect handed out so far, then forgets the hand-outs.
    void DestroyAll(bool immediate);

    // The key of a template's pool.
    static std::string TemplateName(const NodeTemplate& effectTemplate);

    // Every hand-out per template name (a reused effect is listed once per hand-out), until
    // DestroyAll; and the idle effects per template name.
    const EffectMap& ActiveEffects() const { return _activeEffects; }
    const EffectMap& EffectPools() const { return _effect_pools; }

    static void Reflect(TypeBuilder<SvEffectManager>& type);

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    SvEffectBase* AddEffect(const std::shared_ptr<NodeTemplate>& effectTemplate, Node* parent,
                            bool (*accepts)(SvEffectBase*), SvEffectBase* (*find)(Node*));

    EffectMap _activeEffects;
    EffectMap _effect_pools;

    static Handle<SvEffectManager> s_instance;
};

} // namespace Kavro::Sorvane
