// Spins its user-interface node about the node's own forward axis (a loading wheel).
#pragma once

#include "platform/core/Component.h"

namespace Kavro {

class KRotateUI : public Component {
public:
    // Degrees per second of the engine's frame time.
    float Speed = 10;

protected:
    void OnUpdate() override;
};

} // namespace Kavro
