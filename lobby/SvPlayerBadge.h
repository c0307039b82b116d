// The lobby's corner badge: who is playing ("손님" for a guest, else the login id) and, once it
// is known, the grade (chosen in the lobby or reported by the server), so a teacher passing by
// sees whose tablet it is. Hidden until a login has gone through.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
class Text;
}

namespace Kavro::Sorvane {

class SvPlayerBadge : public Component {
public:
    Handle<Text> Label;
    // The node that frames the badge; hidden while nobody is logged in.
    Handle<Node> Frame;

    // What the badge says for the current login and grade selection; empty: nobody logged in.
    static std::string Caption();

    static void Reflect(TypeBuilder<SvPlayerBadge>& type);

protected:
    void OnEnable() override;
    void OnUpdate() override;

private:
    void Refresh();
    std::string shown_;
    bool visible_ = false;
    bool drawn_ = false;
};

} // namespace Kavro::Sorvane
