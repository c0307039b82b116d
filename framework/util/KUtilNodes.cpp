#include "framework/util/KUtilNodes.h"

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/core/Transform.h"

namespace Kavro::KUtil {

void ResetTransform(Transform& tm, bool scale) {
    tm.SetLocalPosition(Vector3::Zero());
    tm.SetLocalRotation(Quaternion::Identity());
    if (scale) tm.SetLocalScale(Vector3::One());
}

void ResetTransform(Node* node, bool scale) {
    if (node) ResetTransform(node->GetTransform(), scale);
}

void DestroyAllChildren(Node* parent, bool destroyImmediate) {
    if (!parent) return;
    Engine& engine = parent->GetEngine();
    // Handles: a child's OnDestroy may destroy its siblings.
    std::vector<Handle<Node>> children;
    for (Node* child : parent->Children()) children.emplace_back(child);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Node* child = it->Get();
        if (!child) continue;
        if (destroyImmediate) engine.DestroyImmediate(child);
        else engine.Destroy(child);
    }
    // Children left (those destroyed at the end of the frame) move to the root level.
    for (Node* child : parent->Children()) child->SetParent(nullptr, true);
}

void DestroyAllChildren(Transform& parent, bool destroyImmediate) {
    DestroyAllChildren(&parent.GetNode(), destroyImmediate);
}

} // namespace Kavro::KUtil
