// Draw passes: while a pass is open, the pictures drawn through the game's
// drawing helpers are held and sent when it closes, grouped by picture sheet
// and blend state, so that the runtime sends few batches. Two pictures whose
// rectangles may share a pixel keep their order; only pictures that cannot
// touch one another trade places, so the frame looks exactly as it would
// drawn one by one. Other drawing inside a pass goes through HoldDraw with
// the rectangle it may touch.
#pragma once

#include <functional>

// A screen rectangle, left and top inclusive, right and bottom exclusive.
struct ScreenBox {
  int left, top, right, bottom;
};

void BeginDrawPass();
// Sends what the pass holds; the blend state is left as the pass found it
// at its end.
void EndDrawPass();
bool IsDrawPassOpen();

// What the helpers hold: the four ways the game draws a picture, under the
// blend mode and parameter in force.
struct HeldPicture {
  enum Kind { kWhole, kRect, kRotated, kStretched } kind;
  int graph;
  int x, y;          // top-left (whole, part, stretched) or centre (rotated)
  int x2, y2;        // stretched: bottom-right
  int srcX, srcY;    // part: its rectangle in the picture
  int width, height;
  double scale, angle;
};
// Holds the picture with the blend state in force; false when no pass is
// open (the caller draws it at once).
bool HoldPicture(const HeldPicture& picture);
// Holds other drawing that may touch only `box`; runs it at once when no
// pass is open. It may change the blend state.
void HoldDraw(const ScreenBox& box, std::function<void()> draw);

// The sheet a picture's graphic lies in (-1 for one of its own), for the
// grouping; a graphic made of another's rectangle follows that one.
void SetGraphSheet(int graph, int sheet);
int GraphSheetOf(int graph);
void ForgetGraphSheets();
