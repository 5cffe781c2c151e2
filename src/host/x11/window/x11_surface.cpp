// The face window's surface: its pixels, the puts that take them to the
// screen, and what the window shows again when it is exposed or drawn on.
#include "x11_surface.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>

#include "failure.h"
#include "x11_artwork.h"
#include "x11_pointer_route.h"
#include "x11_window.h"

namespace x11 {

namespace {

// Pixel bytes of one put: Xlib's output buffer, less room for the request.
constexpr std::int32_t kPutBytes = 16384 - 64;

// A colour channel of a 0x00RRGGBB pixel placed under a visual's mask.
unsigned long Channel(std::uint32_t value, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const unsigned long scaled = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
  return (scaled << shift) & mask;
}

}  // namespace

// --- Surface ---

Surface::~Surface() {
  if (image_ != nullptr) {
    if (!imageOwnsPixels_) image_->data = nullptr;  // next_'s pixels are not Xlib's to free
    XDestroyImage(image_);
  }
  if (colormap_ != None) XFreeColormap(display_, colormap_);
}

void Surface::Create(const host::WindowSettings& settings, std::int32_t width,
                     std::int32_t height) {
  width_ = width;
  height_ = height;
  const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (settings.pictureResource != 0) {
    Picture picture;
    const bool decoded = DecodeBitmap(BuiltInArtwork(settings.pictureResource), picture);
    ReleaseArtwork(BuiltInArtwork(settings.pictureResource));  // read once: its pixels are kept
    if (!decoded) language::Fail("built-in picture");
    if (picture.width == width && picture.height == height) {
      imagePixels_ = std::move(picture.pixels);
    } else {
      imagePixels_.assign(pixels, 0);
      Image().Fill(settings.backColor);
      Image().Paste(host::Raster(picture.pixels.data(), picture.width, picture.height));
    }
  } else {
    imagePixels_.assign(pixels, 0);
    Image().Fill(settings.backColor);
  }
  nextPixels_.resize(pixels);
}

void Surface::ChooseVisual(::Display* display, int screen) {
  display_ = display;
  screen_ = screen;
  visual_ = DefaultVisual(display_, screen_);
  depth_ = DefaultDepth(display_, screen_);
  // Only XWayland needs alpha: X servers of their own, and compositing
  // managers on them, cut the window to its shape, and their default
  // visual needs no colour map of its own nor converted pixels (nor can an
  // 8-bit PseudoColor display have alpha). XWayland names itself by an
  // extension from version 23 on; before that the session says it is
  // Wayland's.
  int opcode = 0;
  int event = 0;
  int error = 0;
  if (XQueryExtension(display_, "XWAYLAND", &opcode, &event, &error) == 0 &&
      !InWaylandSession(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"))) {
    return;
  }
  XVisualInfo info{};
  if (XMatchVisualInfo(display_, screen_, 32, TrueColor, &info) == 0 || info.red_mask != 0xFF0000 ||
      info.green_mask != 0xFF00 || info.blue_mask != 0xFF) {
    return;
  }
  colormap_ = XCreateColormap(display_, RootWindow(display_, screen_), info.visual, AllocNone);
  if (colormap_ == None) return;
  visual_ = info.visual;
  depth_ = 32;
  alpha_ = true;
}

void Surface::MakeImage() {
  const auto width = static_cast<unsigned>(width_);
  const auto height = static_cast<unsigned>(height_);
  const auto depth = static_cast<unsigned>(depth_);
  if (!alpha_) {
    // The frame's pixels are the 24-bit visual's own: put as they are.
    image_ = XCreateImage(display_, visual_, depth, ZPixmap, 0,
                          reinterpret_cast<char*>(nextPixels_.data()), width, height, 32,
                          static_cast<int>(width * 4));
    if (image_ != nullptr && depth == 24 && image_->bits_per_pixel == 32 &&
        visual_->red_mask == 0xFF0000 && visual_->green_mask == 0xFF00 &&
        visual_->blue_mask == 0xFF) {
      // In this machine's byte order; Xlib swaps for a server of the other.
      image_->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
      return;
    }
    if (image_ != nullptr) {
      image_->data = nullptr;
      XDestroyImage(image_);
    }
  }
  // Any other visual: pixels converted one by one into an image of its own.
  image_ = XCreateImage(display_, visual_, depth, ZPixmap, 0, nullptr, width, height, 32, 0);
  if (image_ == nullptr) language::Fail("XCreateImage");
  image_->data =
      static_cast<char*>(std::calloc(height, static_cast<std::size_t>(image_->bytes_per_line)));
  if (image_->data == nullptr) language::Fail("image memory");
  imageOwnsPixels_ = true;
  if (alpha_) {
    if (image_->bits_per_pixel != 32) language::Fail("32-bit image");
    image_->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  } else if (visual_->c_class != TrueColor && visual_->c_class != DirectColor) {
    // Pixels that are colour-map cells (8-bit PseudoColor and the like).
    cells_ = CellsForPicture(display_, screen_, imagePixels_.data(), imagePixels_.size());
  }
}

void Surface::SetOutline(const XRectangle* rectangles, int count) {
  if (!alpha_) return;
  outside_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 1);
  for (int i = 0; i < count; ++i) {
    const XRectangle& r = rectangles[i];
    const std::int32_t right = std::min<std::int32_t>(r.x + r.width, width_);
    const std::int32_t bottom = std::min<std::int32_t>(r.y + r.height, height_);
    for (std::int32_t y = std::max<std::int32_t>(r.y, 0); y < bottom; ++y) {
      const auto row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
      for (std::int32_t x = std::max<std::int32_t>(r.x, 0); x < right; ++x) {
        outside_[row + static_cast<std::size_t>(x)] = 0;
      }
    }
  }
}

// A box of the next frame in the image's own pixels: with alpha, opaque
// inside the outline and clear outside it; else the visual's colours.
void Surface::Convert(const host::PixelBox& box) {
  for (std::int32_t y = box.top; y < box.bottom; ++y) {
    const auto row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    if (alpha_) {
      auto* out = reinterpret_cast<std::uint32_t*>(image_->data + y * image_->bytes_per_line);
      for (std::int32_t x = box.left; x < box.right; ++x) {
        const std::size_t i = row + static_cast<std::size_t>(x);
        out[x] = !outside_.empty() && outside_[i] != 0 ? 0 : nextPixels_[i] | 0xFF000000U;
      }
      continue;
    }
    for (std::int32_t x = box.left; x < box.right; ++x) {
      const std::uint32_t p = nextPixels_[row + static_cast<std::size_t>(x)];
      XPutPixel(image_, x, y,
                !cells_.Empty() ? cells_.Pixel(p)
                                : Channel((p >> 16) & 0xFF, visual_->red_mask) |
                                      Channel((p >> 8) & 0xFF, visual_->green_mask) |
                                      Channel(p & 0xFF, visual_->blue_mask));
    }
  }
}

void Surface::Put(::Window window, GC gc, const host::PixelBox& box) {
  if (imageOwnsPixels_) Convert(box);
  // Xlib copies a box narrower than the image into its 16 KB output buffer,
  // or, when it does not fit there, into a scratch buffer of the box's size
  // that it keeps as long as the connection: one exposure of the face would
  // hold 160 KB more for good. Bands of rows that fit the buffer, each with
  // the buffer to itself, go out the same.
  const std::int32_t width = box.right - box.left;
  const std::int32_t rowBytes = (width * image_->bits_per_pixel + 31) / 32 * 4;
  const std::int32_t bandRows = std::max<std::int32_t>(1, kPutBytes / rowBytes);
  const bool banded = box.bottom - box.top > bandRows;
  for (std::int32_t top = box.top; top < box.bottom; top += bandRows) {
    if (banded) XFlush(display_);
    XPutImage(display_, window, gc, image_, box.left, top, box.left, top,
              static_cast<unsigned>(width),
              static_cast<unsigned>(std::min(bandRows, box.bottom - top)));
  }
}

// --- The window's screen ---

void X11Window::Invalidate(const host::PixelBox& box) { invalidated_.Include(box); }

// Boxes drawn into the persistent image go out first: nothing else repaints
// them on X.
void X11Window::ShowDrawing() {
  PutInvalidated(invalidated_);
  Canvas::ShowDrawing();
}

void X11Window::Put(const host::PixelBox& box) {
  if (!mapped_ || box.Empty()) return;
  surface_.Put(id_, gc_, box);
  if (surface_.HasAlpha() && connection_.hasShape()) inputShapeDue_ = true;
}

void X11Window::OnExpose(const XExposeEvent& expose) {
  if (placeCheckDue_) CheckPlacement();  // the window is on the screen, placed by now
  exposed_.Include({expose.x, expose.y, expose.x + expose.width, expose.y + expose.height});
  if (expose.count > 0) return;  // more of the same series follow
  // Drawing that is not in the persistent image is lost here, as on Windows.
  const host::PixelBox box = exposed_.Intersection({0, 0, ClientWidth(), ClientHeight()});
  exposed_ = {};
  ShowImage(box);
}

}  // namespace x11
