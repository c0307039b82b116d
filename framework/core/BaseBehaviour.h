// A component that looks its node's placement up once and keeps it.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace Kavro {

class BaseBehaviour : public Component {
public:
    // The node's placement, looked up on the first read.
    Transform& transform() {
        if (!initTransform) {
            cachedTransform = &GetTransform();
            initTransform = true;
        }
        return *cachedTransform;
    }

protected:
    bool initTransform = false;
    Transform* cachedTransform = nullptr;
};

} // namespace Kavro
