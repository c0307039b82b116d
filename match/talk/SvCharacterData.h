// What a character template carries onto the stage: the abnormal state it hands over after its
// talk, where it stands (a fraction of the screen width), its picture and its line.
#pragma once

#include <memory>
#include <string>

#include "app/SvBaseObject.h"
#include "match/talk/SvAbnormal.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Vector.h"

namespace Kavro {
class Image;
} // namespace Kavro

namespace Kavro::Sorvane {

class SvCharacterData : public SvBaseObject {
public:
    // The state handed to the abnormal manager once the character has left; never null. The
    // manager keeps the record after the character's node is gone.
    std::shared_ptr<SvAbnormal> Abnormal = std::make_shared<SvAbnormal>();
    // x: the stage position as a fraction of the screen width (negative on the mirrored side).
    Vector2 MoveRate;
    Handle<Image> CharacterImage;
    // The line the character says (rich text).
    std::string Talk;

    static void Reflect(TypeBuilder<SvCharacterData>& type);

protected:
    void OnCreate() override;

private:
    // The template's values of Abnormal. A shared pointer cannot be given inline in a template,
    // so the template writes here and the values are copied into the record on creation.
    SvAbnormal abnormalSetting_;
};

} // namespace Kavro::Sorvane
