#include "backends/headless/game_hooks.h"

#include "backends/headless/runner.h"
#include "backends/headless/script.h"
#include "board/grib_manager.h"
#include "board/jewel_layout.h"
#include "core/grid.h"

void InstallGameHooks() {
  SetBoardToWorld([](eng::Engine&, int x, int y) -> std::optional<eng::Vec2> {
    GribManager* grid = GribManager::cell.get();
    const eng::Entity* parent = grid ? grid->GribParent.get() : nullptr;
    if (!parent || !OnBoard(x, y)) return std::nullopt;
    return parent->position().xy() + eng::Vec2(static_cast<float>(x), static_cast<float>(y));
  });
  gJewelLayoutHook = [](eng::Engine&, const std::string& text, std::string& error) {
    error.clear();
    if (!JewelLayoutReady()) return false;  // asked again next frame
    return ApplyJewelLayout(text, error);
  };
}
