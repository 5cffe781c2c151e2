// What a window's drawing goes through on its way to the screen: an
// off-screen copy of the picture (the frame), so that an event's drawing
// goes out as just the box it changed, in one piece, once the event is over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster.h"

namespace host {

class Frame {
 public:
  Frame() = default;
  // The raster has the window's size and starts as what the screen shows.
  explicit Frame(Raster frame) : frame_(frame) {}

  // Keeps a filled circle (as Raster::Circle draws it) to be drawn when the
  // event ends; fails at once on a circle that can't be drawn.
  void Circle(float cx, float cy, float radius, std::uint32_t outline, std::uint32_t fill);

  // Draws what the event kept and gives a box holding every pixel that now
  // differs from the screen: the boxes of the circles drawn again and of
  // those they replace; empty when the screen is up to date.
  // When the event drew as many circles as were drawn last, only the pixels
  // of circles that differ from their counterparts are drawn again: every
  // other pixel is covered by the same circles in the same order as before,
  // and a circle sets its pixels whatever they held. So a tick with the
  // pointer still draws nothing, and a moving one just its pupils.
  PixelBox Changes();

  // After every kRefreshEvery events that drew, the box of all the circles
  // drawn last, which is to go to the screen as the frame has it, whatever
  // changes next; else an empty box. The screen can lose pixels without a
  // repaint being announced (another program drawing over the window, a
  // driver restoring saved bits), and that heals them. Asked before an
  // event's handler runs, so that it goes out with the handler's first
  // request (on X11, the tick's question for the pointer), not as a
  // request of its own.
  PixelBox DueRefresh();

  // About a second of the face window's 70 ms ticks.
  static constexpr int kRefreshEvery = 14;

  // The box given by Changes() has not reached the screen: it goes out
  // again next time.
  void NotShown(const PixelBox& box);

  // The screen is to show the picture again within a box, without drawing.
  void Restore(const Raster& picture, const PixelBox& box);

 private:
  struct CircleSpec {
    float cx;
    float cy;
    float radius;
    std::uint32_t outline;
    std::uint32_t fill;
    PixelBox box;  // worked out once, when the circle is kept
    // The same circle: the box follows from the centre and radius.
    bool operator==(const CircleSpec& other) const {
      return cx == other.cx && cy == other.cy && radius == other.radius &&
             outline == other.outline && fill == other.fill;
    }
  };
  static constexpr std::size_t kCircles = 8;  // the eyes take four
  static constexpr std::size_t kBoxes = 4;    // the eyes need two

  // A few boxes apart from each other, so that the empty space between the
  // two eyes is never redrawn: a box that overlaps another joins it, and
  // when there is no room the last one grows to hold it.
  struct BoxSet {
    PixelBox boxes[kBoxes] = {};
    std::size_t count = 0;
    void Add(const PixelBox& box);
  };

  void DrawKept();
  void RedrawWhereKeptDiffer();
  void RememberKeptAsDrawn();

  Raster frame_{nullptr, 0, 0};
  CircleSpec kept_[kCircles] = {};
  std::size_t keptCount_ = 0;
  // The circles drawn last, so on top of the frame unless drawnKnown_ is false.
  CircleSpec drawn_[kCircles] = {};
  std::size_t drawnCount_ = 0;
  bool drawnKnown_ = false;
  PixelBox dirty_;         // where the frame may differ from the screen
  int drawingEvents_ = 0;  // since the circles last went out whatever changed
};

}  // namespace host
