// The toolbox's two node operations that the game relies on: resetting a placement and
// emptying a node of its children. The further node helpers live beside them.
#pragma once

namespace Kavro {
class Node;
class Transform;
} // namespace Kavro

namespace Kavro::KUtil {

// Local position (0, 0, 0) and rotation identity; local scale (1, 1, 1) too when `scale`.
void ResetTransform(Transform& tm, bool scale = true);
void ResetTransform(Node* node, bool scale = true);

// Destroys every child of `parent`, last child first: at once when `destroyImmediate`,
// otherwise at the end of the frame; then detaches the children that are still there
// (they wait for their destruction at the root level). A null parent does nothing.
void DestroyAllChildren(Node* parent, bool destroyImmediate);
void DestroyAllChildren(Transform& parent, bool destroyImmediate);

} // namespace Kavro::KUtil
