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

  // The visual the window is made with: the screen's default one, or under
  // XWayland a 32-bit one with alpha, which Wayland compositors take as
  // showing what lies below where it is 0 (the default one they take as
  // opaque across the window's whole rectangle, cut-outs and all).
  void ChooseVisual(::Display* display, int screen);
  Visual* VisualOf() const { return visual_; }
  int Depth() const { return depth_; }
  // The window's own colour map where the visual is not the screen's; None for its own.
  Colormap ColormapOf() const { return colormap_; }
  // The XImage the next frame goes out through, for the chosen visual.
  void MakeImage();
  // With alpha, the pixels outside these rectangles go out with alpha 0.
  void SetOutline(const XRectangle* rectangles, int count);
  bool HasAlpha() const { return alpha_; }
  // Copies a box of the next frame to the window. The server answers nothing:
  // a put that it refuses shows up as an error, counted and passed over.
  void Put(::Window window, GC gc, const host::PixelBox& box);

 private:
  void Convert(const host::PixelBox& box);

  ::Display* display_ = nullptr;
  int screen_ = 0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  Colormap colormap_ = None;
  bool alpha_ = false;                 // 0xFF in the top byte inside the outline
  std::vector<std::uint8_t> outside_;  // with alpha: 1 where the outline cuts a pixel away
  XImage* image_ = nullptr;            // over next_, or its own pixels where the visual needs
  bool imageOwnsPixels_ = false;       // converted pixel by pixel
  NearestCells cells_;                 // where the visual's pixels are colour-map cells
  std::vector<std::uint32_t> imagePixels_, nextPixels_;
};

}  // namespace x11
