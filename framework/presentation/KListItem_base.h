// Base of the item components of window lists (KWindow_base::AddListItem and the others).
#pragma once

#include "framework/core/KObject.h"

namespace Kavro {

class KListItem_base : public KObject {};

} // namespace Kavro
