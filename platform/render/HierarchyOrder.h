// Depth-first hierarchy order (a node before its children, siblings in sibling order, the
// components of one node in the order they were added) without walking the whole tree: each
// element's place is the path of sibling indices from its root down to it.
#pragma once

#include <vector>

namespace Kavro {

class Component;
class Node;

// The place of `component` on `node`: the sibling indices from the root level down to the
// node, then -1 (so that the node's components come before its children's), then the
// component's index on the node. Paths compare lexicographically in hierarchy order.
void HierarchyPath(const Node& node, const Component& component, std::vector<int>& path);

} // namespace Kavro
