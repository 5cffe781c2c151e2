// The face window's pixels on X11: the persistent image and the next frame
// in memory, and the XImage that puts boxes of the frame on the window.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "host.h"
#include "raster.h"
#include "x11_palette.h"

namespace x11 {

class Surface {
 public:
  Surface() = default;
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // The pixels of a client area of that size: the settings' picture unscaled
  // at the top-left corner, cut to it, the background colour beyond it. The
  // next frame is the image's size; the window copies the image into it.
  void Create(const host::WindowSettings& settings, std::int32_t width, std::int32_t height);
  host::Raster Image() { return {imagePixels_.data(), width_, height_}; }
  host::Raster Next() { return {nextPixels_.data(), width_, height_}; }

  // The XImage the next frame goes out through, for the screen's default visual.
  void MakeImage(::Display* display, int screen);
  // Copies a box of the next frame to the window. The server answers nothing:
  // a put that it refuses shows up as an error, counted and passed over.
  void Put(::Window window, GC gc, const host::PixelBox& box);

 private:
  ::Display* display_ = nullptr;
  int screen_ = 0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  XImage* image_ = nullptr;       // over next_, or its own pixels where the visual needs
  bool imageOwnsPixels_ = false;  // converted pixel by pixel
  NearestCells cells_;            // where the visual's pixels are colour-map cells
  std::vector<std::uint32_t> imagePixels_, nextPixels_;
};

}  // namespace x11
