// facet on a web page: the game in the page's canvas, one step per display
// frame at most, on the browser's main thread. The page (app/web/) has the
// store's folder loaded from IndexedDB and its lock settled before main runs.
#include <SDL.h>
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "backends/headless/dump.h"
#include "backends/sdl/sdl_backend.h"
#include "backends/web/page.h"
#include "backends/web/web_audio.h"
#include "backends/web/web_url_opener.h"
#include "backends/web/web_window.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "engine/scene_registry.h"
#include "platform/advertising.h"
#include "platform/data_folder.h"
#include "platform/background_audio_out.h"
#include "platform/settings_store.h"
#include "scenes/boot_scene.h"
#include "scenes/scenes.h"
#include "shell/game_services.h"
#include "shell/scene_names.h"

namespace {

// A slice of synthesis between two frames: no piece of it starts that the
// last pieces say would end past this. Its pieces take microseconds, but a
// throttled or busy page is stopped for up to 2 ms at a time, and one such
// stop in a slice's last piece must still leave it under 4 ms.
constexpr double kSynthSliceSeconds = 0.002;
// Font faces kept: each outlined size takes two, and the play screen's
// counters, captions and growing popups use several sizes at once.
constexpr size_t kTextFaces = 16;
constexpr const char* kAssets = "/assets";  // the page's packed data
constexpr const char* kStorePath = "/save/settings.txt";  // the desktop's file name

SdlBackend::Options BackendOptions(WebWindow*& window) {
  SdlBackend::Options options;
  options.assetsDir = kAssets;
  options.fontFile = std::string(kAssets) + "/" + std::string(plat::kDataFontFile);
  options.lookAheadThreads = 0;  // no threads on the page: the look ahead rasterises in place
  options.scaleNearSizes = true;  // WebGL scales as it draws: an animation's sizes share rasters
  options.textFaces = kTextFaces;
  options.makeWindow = [&window](const SdlWindowOptions& o, eng::Log& log) -> std::unique_ptr<SdlWindow> {
    auto made = std::make_unique<WebWindow>(o, log);
    window = made.get();
    return made;
  };
  return options;
}

// The store of this tab: the saved one, or, while another tab holds the
// lock, a copy in memory of what it last saved (played without saving).
std::unique_ptr<plat::SettingsStore> OpenStore(eng::Log& log) {
  if (!web::HoldsStore()) {
    const eng::FileText saved = eng::ReadRegularFile(kStorePath, plat::SettingsStore::kMaxFileBytes);
    return std::make_unique<plat::SettingsStore>(plat::SettingsStore::FromText(saved.ok() ? saved.text : ""));
  }
  auto store = std::make_unique<plat::SettingsStore>(kStorePath, &log);
  web::SyncStore();  // a damaged copy kept while loading
  store->SetWrittenHook(web::SyncStore);
  return store;
}

// Lives for the page's life: the browser calls Tick until the tab goes.
struct App {
  eng::SceneRegistry registry;
  GameServices services;  // before the engine, so that its behaviours go first
  plat::BackgroundAudioOut* sounds = nullptr;
  WebAudioOut* audio = nullptr;
  WebWindow* window = nullptr;
  SdlBackend backend;
  eng::Engine engine;
  bool started = false;
  bool left = false;
  bool slicing = false;  // a synthesis slice is scheduled
  int shown = 0;
  std::string dump;

  App() : backend(BackendOptions(window)), engine(&registry, static_cast<uint64_t>(emscripten_get_now() * 1000)) {
    scenes::RegisterAll(registry);
  }
};

void SynthSlice(void* arg) {
  App& app = *static_cast<App*>(arg);
  app.slicing = false;
  const double t0 = emscripten_get_now();
  if (app.sounds->Work(kSynthSliceSeconds)) web::RecordSynthMs(emscripten_get_now() - t0);
}

void Tick(void* arg) {
  App& app = *static_cast<App*>(arg);
  const double t0 = emscripten_get_now();
  web::SetBackConsumable(app.engine.sceneName() != kHomeScene);
  if (app.window->Due()) {
    app.engine.Frame(app.backend);
    const int shown = app.backend.fullRedraws() + app.backend.partialRedraws();
    if (shown != app.shown) web::CountFrameShown();
    app.shown = shown;
    // The sounds are made once the first picture is up; the browser lets
    // them be heard from the first touch.
    if (!app.started && shown > 0) {
      app.started = true;
      app.audio->Start();
      app.sounds->Start();
    }
    if (app.engine.quitRequested() && !app.left) {
      app.left = true;
      web::Leave();
    }
  }
  web::RecordFrameMs(emscripten_get_now() - t0);
  // Synthesis runs between frames, a slice at a time.
  if (app.started && !app.slicing && !app.sounds->Idle()) {
    app.slicing = true;
    emscripten_async_call(SynthSlice, &app, 0);
  }
}

}  // namespace

// window.facet.dump(): the running game as the headless runner dumps it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* facet_dump(void* arg) {
  App& app = *static_cast<App*>(arg);
  app.dump = DumpJson(app.engine, app.services.settings.get(),
                      static_cast<const plat::RecordingAdvertising*>(app.services.ads.get()));
  return app.dump.c_str();
}

int main() {
  auto* app = new App;  // never freed: the page ends with the tab
  GameServices& services = app->services;
  services.ads = std::make_unique<plat::RecordingAdvertising>();
  services.url = std::make_unique<WebUrlOpener>();
  auto audio = std::make_unique<WebAudioOut>();
  app->audio = audio.get();
  auto sounds = std::make_unique<plat::BackgroundAudioOut>(std::move(audio), plat::BackgroundAudioOut::Clock{},
                                                           plat::BackgroundAudioOut::Worker::Caller);
  app->sounds = sounds.get();
  services.audio = std::move(sounds);
  services.platform.canQuit = false;
  services.platform.where = "in this browser";
  if (!app->backend.ok()) {
    std::fprintf(stderr, "facet: cannot open the game's canvas: %s\n", app->backend.error().c_str());
    return 1;
  }
  app->backend.SetAudioOut(services.audio.get());

  eng::Engine& engine = app->engine;
  engine.SetPatchClipFrames(true);
  services.settings = OpenStore(engine.log());
  engine.resources().SetRoot(kAssets);
  services.ProvideTo(engine);
  {
    plat::SettingsStore::Batch once(*services.settings);
    const scenes::BootPlan plan = scenes::PlanBoot(app->registry, {});
    if (!engine.Boot(plan.scene)) return 1;  // the engine has logged why
  }
  web::SetDumpSource(app);
  emscripten_set_main_loop_arg(Tick, app, 0, 1);
  return 0;
}
