// A small badge beside the score or the clock while a character's bonus runs: the score
// multiplier ("점수 ×2") or the frozen clock ("시계 멈춤"), with the whole seconds it has left
// ("12초"). It shows the abnormal manager's active state of its kind and is hidden while there
// is none; it changes nothing of the match.
#pragma once

#include <string>

#include "app/SvBaseObject.h"
#include "match/talk/SvTalkEnums.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
class Node;
class Text;
} // namespace Kavro

namespace Kavro::Sorvane {

struct SvAbnormal;

class SvBonusBadge : public SvBaseObject {
public:
    // The kind shown (Score or Timer).
    eAbnormalType abnormalType = eAbnormalType::None;
    // Shown while the bonus runs; holds the texts.
    Handle<Node> Panel;
    Handle<Text> Label;
    Handle<Text> Seconds;

    // "점수 ×2" (the factor now in force, stacks included) or "시계 멈춤".
    static std::string LabelFor(const SvAbnormal& abnormal);
    // Whole seconds left, rounded up ("12초"); "0초" once none are.
    static std::string SecondsFor(float duration);

    static void Reflect(TypeBuilder<SvBonusBadge>& type);

protected:
    void OnEnable() override;
    void OnUpdate() override;

private:
    void Show(const SvAbnormal* running);
};

} // namespace Kavro::Sorvane
