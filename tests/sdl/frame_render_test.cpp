// The board's frame drawn by the SDL backend at several window sizes: the
// pieces meet without a seam where two cells' pieces join. A band's shading
// runs across it, never along it, so along its middle every pixel is alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "backends/sdl/sdl_backend.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "scenes/scenes.h"
#include "sdl_test_support.h"
#include "shell/game_services.h"

namespace {

class Recorder final : public eng::Backend {
 public:
  explicit Recorder(SdlBackend& inner) : inner_(inner) {}
  void PollInput(eng::InputState& input) override { inner_.PollInput(input); }
  double FrameDelta() override { return inner_.FrameDelta(); }
  void Render(const eng::DrawList& list, bool changed) override {
    last = list;
    inner_.Render(list, changed);
  }
  eng::DrawList last;

 private:
  SdlBackend& inner_;
};

int Brightness(sdltest::Rgb c) { return c.r + c.g + c.b; }

struct Size {
  int w, h;
};

TEST(FrameRender, PiecesJoinWithoutSeamsAtEveryScale) {
  eng::SetLogEcho(false);
  const char* env = std::getenv("FACET_ASSETS");
  const std::string assets = env ? env : std::string(FACET_SOURCE_DIR) + "/assets";
  for (const Size size : {Size{480, 800}, Size{420, 700}, Size{540, 900}, Size{600, 1000}, Size{720, 1200}}) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    eng::SceneRegistry registry;
    scenes::RegisterAll(registry);
    GameServices services = GameServices::ForTests();
    eng::Engine engine(&registry, 5);
    engine.resources().SetRoot(assets);
    services.ProvideTo(engine);
    PreparePlayState(1, 8, *services.settings);
    ASSERT_TRUE(engine.Boot("PlayScene"));
    SdlBackend::Options o;
    o.assetsDir = assets;
    o.offscreenSurface = true;
    o.fixedStep = 1.0 / 60;
    o.width = size.w;
    o.height = size.h;
    SdlBackend backend(o);
    ASSERT_TRUE(backend.ok()) << backend.error();
    Recorder recorder(backend);
    for (int i = 0; i < 90; ++i) engine.Frame(recorder);
    const SDL_Surface* s = backend.targetSurface();

    // Side bands of neighbouring cells: walk across their joint along the
    // band's middle; a seam is a pixel darker or lighter than the band around
    // it (a dark line, or a column the rasteriser left half covered).
    int joints = 0;
    for (const eng::WorldItem& a : recorder.last.world)
      for (const eng::WorldItem& b : recorder.last.world) {
        const bool vertical = a.picture == "border_left" || a.picture == "border_right";
        const bool horizontal = a.picture == "border_top" || a.picture == "border_bottom";
        if ((!vertical && !horizontal) || b.picture != a.picture) continue;
        const eng::Vec2 d = b.position.xy() - a.position.xy();
        if (vertical ? (d.x != 0 || d.y < 0.99f || d.y > 1.01f) : (d.y != 0 || d.x < 0.99f || d.x > 1.01f)) continue;
        const eng::Vec2 joint = engine.WorldToScreen((a.position.xy() + b.position.xy()) * 0.5f);
        std::vector<int> line;
        for (int k = -12; k <= 12; ++k) {
          const int x = static_cast<int>(joint.x) + (vertical ? 0 : k), y = static_cast<int>(joint.y) + (vertical ? k : 0);
          line.push_back(Brightness(sdltest::PixelAt(s, x, y)));
        }
        std::vector<int> sorted = line;
        std::sort(sorted.begin(), sorted.end());
        const int typical = sorted[sorted.size() / 2];
        EXPECT_GE(sorted.front(), typical * 99 / 100)
            << a.picture << " joint at screen " << joint.x << "," << joint.y << " has a dark seam: "
            << ::testing::PrintToString(line);
        EXPECT_LE(sorted.back(), typical * 101 / 100)
            << a.picture << " joint at screen " << joint.x << "," << joint.y << " has a light seam: "
            << ::testing::PrintToString(line);
        ++joints;
      }
    EXPECT_GT(joints, 10) << "the level's frame has straight runs";
  }
  eng::SetLogEcho(true);
}

}  // namespace
