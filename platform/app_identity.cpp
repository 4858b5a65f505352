#include "platform/app_identity.h"

namespace plat {

std::string_view ApplicationIdentifier() { return kDesktopApplicationId; }

}  // namespace plat
