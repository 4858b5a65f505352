// Where a frame goes in the output, in whole pixels; no SDL.
//
// The game viewport keeps the 480:800 shape, centred in the output; input
// positions and the screen size the engine sees are in real pixels of that
// viewport. On a screen taller than that the world (the background) is drawn
// on up and down to the output's edges, up to a 21:9 shape; the canvas and
// the camera's scale stay with the viewport, so the play area keeps the safe
// middle. Elsewhere the bars are black.
#pragma once

namespace stage {

struct Viewport {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Viewport&) const = default;
};

// Where a frame is drawn in the output: the world fills x, y, w, h; the
// 480:800 viewport lies playY pixels down in it and is playH high.
struct DrawArea {
  int x = 0, y = 0, w = 0, h = 0;
  int playY = 0, playH = 0;
  bool operator==(const DrawArea&) const = default;
};

// The largest 480:800 rectangle centred in an output of this size.
Viewport LetterboxViewport(int outputWidth, int outputHeight);
DrawArea StageArea(int outputWidth, int outputHeight);

}  // namespace stage
