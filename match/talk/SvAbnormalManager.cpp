/*
 * Turns received bonuses into changes of the running match and takes them back when their time is
 * up. The event handler either keeps a record and applies it, or merges it into the unexpired
 * record of the same kind, so there is at most one of those per kind. The frame update counts the
 * kept records down and removes the effect of those that run out. Expiry spans two updates: the
 * effect goes in the first, the record itself at the start of the next.
 */
#include "match/talk/SvAbnormalManager.h"

#include <algorithm>
#include <utility>

#include "app/SvBase.h"
#include "framework/core/KEventHandler.h"
#include "framework/util/KLogger.h"
#include "match/SvScene_MainGame.h"
#include "match/board/SvLevel.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvAbnormalManager, "Kavro.Sorvane.SvAbnormalManager");

Handle<SvAbnormalManager> SvAbnormalManager::s_instance;

void SvAbnormalManager::Reflect(TypeBuilder<SvAbnormalManager>& type) {
    type.Base<SvBaseObject>();
}

void SvAbnormalManager::OnCreate() {
    if (!s_instance) s_instance = Handle<SvAbnormalManager>(this);
}

void SvAbnormalManager::OnEnable() {
    KEventHandler::RegisterEvent(SvBase::OnActiveAbnormal,
                                 KAnyHandler(this, &SvAbnormalManager::OnActiveAbnormal));
}

void SvAbnormalManager::OnDisable() {
    KEventHandler::UnregisterEvent(SvBase::OnActiveAbnormal,
                                   KAnyHandler(this, &SvAbnormalManager::OnActiveAbnormal));
}

void SvAbnormalManager::OnActiveAbnormal(std::shared_ptr<SvAbnormal> abnormal) {
    if (!abnormal) {
        KLogger::WriteWarning("SvAbnormalManager::OnActiveAbnormal - there is no abnormal state");
        return;
    }
    // A state that expired this frame has had its effect removed and leaves on the next frame;
    // stacking onto it would leave the refreshed effect applied for good.
    auto old = std::find_if(_activeAbnormals.begin(), _activeAbnormals.end(), [&](const auto& active) {
        return active->abnormalType == abnormal->abnormalType && !_removeAbnormals.contains(active);
    });
    if (old == _activeAbnormals.end()) {
        // The set holds the sender's own record, not a copy, so the countdown changes the object
        // the sender passed in.
        _activeAbnormals.insert(abnormal);
        applyAbnormal(true, *abnormal);
        return;
    }
    SvAbnormal& kept = **old;
    // The old effect is taken back before the count changes and applied again after. With a factor
    // of 2 and room for three stacks, a second Score record moves the rate from 2 to 1 and then to
    // 4.
    applyAbnormal(false, kept);
    kept.CurrentStackCount = std::min(kept.CurrentStackCount + 1, kept.MaxStackCount);
    // The longer time wins and times are not added: 3 s left and a new 10 s give 10 s.
    kept.Duration = std::max(kept.Duration, abnormal->Duration);
    applyAbnormal(true, kept);
}

void SvAbnormalManager::OnUpdate() {
    // Expired records leave before the countdown below; otherwise their effect would be removed a
    // second time.
    for (const std::shared_ptr<SvAbnormal>& expired : _removeAbnormals)
        _activeAbnormals.erase(expired);
    _removeAbnormals.clear();

    // Game time: durations stand still while the match is stopped.
    const float dt = SvScene_MainGame::DeltaTime;
    for (const std::shared_ptr<SvAbnormal>& abnormal : _activeAbnormals) {
        abnormal->Duration -= dt;
        if (abnormal->Duration <= 0) {
            applyAbnormal(false, *abnormal);
            // Only noted here, because erasing from the set inside this loop would invalidate its
            // iterator.
            _removeAbnormals.insert(abnormal);
        }
    }
}

void SvAbnormalManager::applyAbnormal(bool active, SvAbnormal& abnormal) {
    switch (abnormal.abnormalType) {
    case eAbnormalType::Score:
        if (SvScene_MainGame* match = SvScene_MainGame::FromRoot())
            match->StageInfo.ScoreRate =
                active ? abnormal.Param[0] * static_cast<float>(abnormal.CurrentStackCount) : 1;
        break;
    case eAbnormalType::Timer:
        SvScene_MainGame::TimerTimeScale = active ? 0 : 1;
        break;
    case eAbnormalType::Bomb: {
        // A bomb is a single change to the board, so expiry has nothing to undo. Each stacked
        // repeat makes another one.
        if (!active) break;
        SvScene_MainGame* match = SvScene_MainGame::FromRoot();
        SvLevel* level = match ? match->Level.Get() : nullptr;
        if (!level) break;
        const int kind = static_cast<int>(abnormal.Param[0]);
        if (kind < 0 || kind >= static_cast<int>(eBombType::Max)) {
            KLogger::WriteError("SvAbnormalManager::applyAbnormal - there is no bomb kind {0}", kind);
            break;
        }
        if (SvBlock* block = level->FindRandomBlock())
            level->ChangeBlockTypeToBomb(block, static_cast<eBombType>(kind));
        break;
    }
    case eAbnormalType::None:
        break;
    }
}

} // namespace Kavro::Sorvane
