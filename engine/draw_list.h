// What a frame shows, handed from the engine to a backend: world pictures
// from back to front, then canvas elements in drawing order.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/ui.h"

namespace eng {

struct WorldItem {
  enum class Kind : uint8_t { Sprite, Text, Light };
  Kind kind = Kind::Sprite;
  std::string picture;  // Sprite
  std::string text;     // Text
  Vec3 position;
  float rotation = 0;  // degrees about z
  Vec2 scale{1, 1};
  Vec2 pivot{0.5f, 0.5f};
  Color color;
  float size = 0;  // Text: capital height; Light: range (world units)
  bool outline = false;
  int clip = -1;  // index into DrawList::clips; -1 draws unclipped
  bool operator==(const WorldItem&) const = default;
};

struct UIItem {
  enum class Kind : uint8_t { Image, Text, Fill };
  Kind kind = Kind::Image;
  Rect rect;  // canvas pixels
  std::string picture;
  Color color;
  float fillAmount = 1;
  FillMethod fillMethod = FillMethod::Horizontal;
  // The image's slice in picture units, and the canvas pixels one unit
  // covers across and down (the entity's scale, a pressed button's shrink).
  SliceBorder slice;
  Vec2 sliceScale{1, 1};
  std::string text;
  float fontSize = 0;
  TextAlign align = TextAlign::Center;
  bool outline = false;
  // Part of a button that cannot be clicked now: drawn without its colours.
  bool greyed = false;
  bool operator==(const UIItem&) const = default;
};

struct DrawList {
  Vec2 cameraPosition;
  float orthographicSize = 6.6667f;
  Color background;
  float canvasWidth = 480, canvasHeight = 800;
  std::vector<WorldItem> world;
  // Shapes that clip world items (ClipShape): each a union of world boxes
  // that do not overlap.
  std::vector<std::vector<WorldBox>> clips;
  std::vector<UIItem> ui;
  // A clip is in a moving stretch, so the next frames will change: a
  // backend keeps its full frame rate. Between keys that hold still it is
  // false, and untilChange says when the next one starts.
  bool inMotion = false;
  // The game clock stands still (time scale 0, as while paused): nothing in
  // the game runs on unscaled time, so only input can change the picture
  // and a backend may sleep until it comes.
  bool clockStopped = false;
  // Real seconds until a clip's next key, a timed task or a wake a behaviour
  // asked for (Engine::WakeWithin) is due: the next change the engine knows
  // of (infinity when it knows of none). A behaviour that did not say may
  // change the picture sooner; a backend that sleeps still wakes for those
  // now and then. Not part of what the frame shows, so equality ignores it.
  double untilChange = std::numeric_limits<double>::infinity();
  // The engine numbers the lists it hands over, one a frame (0: not
  // numbered, as a list made by hand). `patched`: this list is the one
  // numbered serial - 1 with only the world items at `patchedWorld` changed
  // (the frames in which only clips move); nothing else differs from it. A
  // backend holding that list may look at those items alone. None of this is
  // part of what the frame shows, so equality ignores it.
  uint64_t serial = 0;
  bool patched = false;
  std::vector<uint32_t> patchedWorld;
  bool operator==(const DrawList& o) const {
    return cameraPosition == o.cameraPosition && orthographicSize == o.orthographicSize &&
           background == o.background && canvasWidth == o.canvasWidth && canvasHeight == o.canvasHeight &&
           world == o.world && clips == o.clips && ui == o.ui && inMotion == o.inMotion &&
           clockStopped == o.clockStopped;
  }
};

}  // namespace eng
