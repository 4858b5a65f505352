// A match list: an ordered list of jewel references made anew by each line
// query. The caller owns the list, not the jewels; a jewel destroyed since
// reads as none.
#pragma once

#include <vector>

#include "engine/handle.h"

class JewelObj;
using JewelList = std::vector<eng::Ref<JewelObj>>;
