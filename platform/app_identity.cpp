/*
 * Builds the store page address from the identifier, here the desktop constant.
 */
#include "platform/app_identity.h"

namespace plat {

std::string_view ApplicationIdentifier() { return kDesktopApplicationId; }

std::string StorePageAddress() { return "market://details?id=" + std::string(ApplicationIdentifier()); }

}  // namespace plat
