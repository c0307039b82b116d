// Keeps the active abnormal states of a match: counts their durations down in game time,
// stacks a repeat of an active kind instead of keeping it, and applies and removes their
// effects (score multiplier, frozen countdown, a new bomb). Fed by "OnActiveAbnormal".
#pragma once

#include <memory>
#include <set>

#include "app/SvBaseObject.h"
#include "match/talk/SvAbnormal.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro::Sorvane {

class SvAbnormalManager : public SvBaseObject {
public:
    using AbnormalSet = std::set<std::shared_ptr<SvAbnormal>>;

    // The first abnormal manager created (none before, and once it is destroyed).
    static SvAbnormalManager* Instance() { return s_instance.Get(); }

    // Handler of "OnActiveAbnormal": a new kind is kept and applied; a kind already active is
    // stacked (up to its MaxStackCount) and keeps the longer of the two durations.
    void OnActiveAbnormal(std::shared_ptr<SvAbnormal> abnormal);
    // Applies (`active`) or removes the effect of `abnormal` on the match.
    void applyAbnormal(bool active, SvAbnormal& abnormal);

    const AbnormalSet& ActiveAbnormals() const { return _activeAbnormals; }
    // Expired states, dropped from the active set on the next frame.
    const AbnormalSet& RemoveAbnormals() const { return _removeAbnormals; }

    static void Reflect(TypeBuilder<SvAbnormalManager>& type);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
    void OnDisable() override;

private:
    AbnormalSet _activeAbnormals;
    AbnormalSet _removeAbnormals;

    static Handle<SvAbnormalManager> s_instance;
};

} // namespace Kavro::Sorvane
