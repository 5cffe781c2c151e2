/*
 * Collects an event's circles and draws them onto an off-screen frame when the event's changes are
 * asked for. The kept circles are compared with those drawn last to limit the redrawing, then take
 * their place as the next comparison's baseline. The area touched gathers in one box until it is
 * handed out.
 */
#include "frame.h"

#include <algorithm>
#include <utility>

#include "failure.h"

namespace host {

using language::Fail;

void Frame::Circle(float cx, float cy, float radius, std::uint32_t outline, std::uint32_t fill) {
  if (!Raster::CanDrawCircle(cx, cy, radius)) Fail("circle");
  if (keptCount_ == kCircles) DrawKept();  // more than it keeps: drawn now
  kept_[keptCount_++] = {cx, cy, radius, outline, fill, frame_.CircleBox(cx, cy, radius)};
}

PixelBox Frame::Changes() {
  if (keptCount_ > 0) {
    if (drawingEvents_ < kRefreshEvery) ++drawingEvents_;
    if (drawnKnown_ && drawnCount_ == keptCount_) {
      RedrawWhereKeptDiffer();
    } else {
      DrawKept();
    }
  }
  // Handing the box out also clears it, so a caller that cannot show it must give it back through
  // NotShown.
  return std::exchange(dirty_, {});
}

PixelBox Frame::DueRefresh() {
  // Drawn circles not on the frame (after a restore) all go out anyway.
  if (!drawnKnown_ || drawingEvents_ < kRefreshEvery) return {};
  drawingEvents_ = 0;
  PixelBox box;
  for (std::size_t i = 0; i < drawnCount_; ++i) box.Include(drawn_[i].box);
  return box;
}

void Frame::NotShown(const PixelBox& box) { dirty_.Include(box); }

void Frame::Restore(const Raster& picture, const PixelBox& box) {
  frame_.CopyFrom(picture, box);
  // The copied picture may have wiped out circles, so the next drawing must not skip those that
  // look unchanged.
  drawnKnown_ = false;
}

void Frame::DrawKept() {
  for (std::size_t i = 0; i < keptCount_; ++i) {
    const CircleSpec& c = kept_[i];
    dirty_.Include(frame_.Circle(c.cx, c.cy, c.radius, c.outline, c.fill));
  }
  RememberKeptAsDrawn();
}

void Frame::RedrawWhereKeptDiffer() {
  BoxSet redraw;
  for (std::size_t i = 0; i < keptCount_; ++i) {
    if (kept_[i] == drawn_[i]) continue;
    redraw.Add(drawn_[i].box);  // what the old circle covered
    redraw.Add(kept_[i].box);
  }
  for (std::size_t b = 0; b < redraw.count; ++b) {
    const PixelBox& box = redraw.boxes[b];
    // Unchanged circles are redrawn too, in their kept order and clipped to the box: the white
    // first wipes out the old pupil, then the new pupil goes on top.
    for (std::size_t i = 0; i < keptCount_; ++i) {
      const CircleSpec& c = kept_[i];
      if (c.box.Overlaps(box)) frame_.Circle(c.cx, c.cy, c.radius, c.outline, c.fill, &box);
    }
    dirty_.Include(box);
  }
  RememberKeptAsDrawn();
}

void Frame::RememberKeptAsDrawn() {
  std::copy_n(kept_, keptCount_, drawn_);
  drawnCount_ = keptCount_;
  drawnKnown_ = true;
  keptCount_ = 0;
}

void Frame::BoxSet::Add(const PixelBox& box) {
  if (box.Empty()) return;
  for (std::size_t i = 0; i < count; ++i) {
    if (boxes[i].Overlaps(box)) {
      boxes[i].Include(box);
      return;
    }
  }
  if (count < kBoxes) {
    boxes[count++] = box;
  } else {
    // Growing the last box may redraw more than needed but misses nothing.
    boxes[kBoxes - 1].Include(box);
  }
}

}  // namespace host
