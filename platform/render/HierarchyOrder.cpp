/*
 * Builds a component's sortable place by climbing from its node to the root, reversing the
 * collected indices and appending the component's position.
 */
#include "platform/render/HierarchyOrder.h"

#include <algorithm>

#include "platform/core/Node.h"

namespace Kavro {

void HierarchyPath(const Node& node, const Component& component, std::vector<int>& path) {
    path.clear();
    for (const Node* n = &node; n; n = n->Parent())
        path.push_back(n->SiblingIndex());
    std::reverse(path.begin(), path.end());
    // The first component on root 0's second child gets {0, 1, -1, 0}, which sorts before {0, 1,
    // 0, -1, 0} on that node's first child.
    path.push_back(-1);
    const auto& all = node.Components();
    int index = 0;
    while (static_cast<std::size_t>(index) < all.size() &&
           all[static_cast<std::size_t>(index)].get() != &component)
        ++index;
    path.push_back(index);
}

} // namespace Kavro
