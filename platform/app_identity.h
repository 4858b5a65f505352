// The installed application's identifier, as its store knows it (the store
// page's address is built from it). A desktop build has no store of its own
// and reports ours.
#pragma once

#include <string>
#include <string_view>

namespace plat {

inline constexpr std::string_view kDesktopApplicationId = "app.facet.game";

std::string_view ApplicationIdentifier();

// The game's page in the store: "market://details?id=" and the identifier.
std::string StorePageAddress();

}  // namespace plat
