#include "x11_window.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <string>

#include "failure.h"
#include "runtime.h"
#include "utf8.h"
#include "x11_artwork.h"
#include "x11_host.h"

namespace x11 {

namespace {

// _MOTIF_WM_HINTS: flags (decorations given), functions, decorations (none),
// input mode, status.
constexpr long kMotifDecorations = 2;

// Pixel bytes of one put: Xlib's output buffer, less room for the request.
constexpr std::int32_t kPutBytes = 16384 - 64;

// Sends a _NET_WM_STATE change to the window manager, as a mapped window must.
void SendState(Connection& connection, ::Window window, bool add, ::Atom state) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = connection.atom(kNetWmState);
  event.xclient.format = 32;
  event.xclient.data.l[0] = add ? 1 : 0;
  event.xclient.data.l[1] = static_cast<long>(state);
  event.xclient.data.l[3] = 1;  // from an application
  XSendEvent(connection.display(), connection.root(), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// A colour channel of a 0x00RRGGBB pixel placed under a visual's mask.
unsigned long Channel(std::uint32_t value, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const unsigned long scaled = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
  return (scaled << shift) & mask;
}

}  // namespace

X11Window::X11Window(X11Host& host, host::WindowEvents& events,
                     const host::WindowSettings& settings, double twipsPerPixel)
    : Canvas(settings, twipsPerPixel, twipsPerPixel),
      host_(host),
      connection_(host.connection()),
      display_(connection_.display()),
      events_(events) {}

X11Window::~X11Window() {
  if (image_ != nullptr) {
    if (!imageOwnsPixels_) image_->data = nullptr;  // next_'s pixels are not Xlib's to free
    XDestroyImage(image_);
  }
  if (gc_ != nullptr) XFreeGC(display_, gc_);
  if (id_ != None) XDestroyWindow(display_, id_);
}

void X11Window::Create(const host::WindowSettings& settings) {
  const std::int32_t width = ClientWidth();
  const std::int32_t height = ClientHeight();
  const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // The picture unscaled at the top-left corner, cut to the client area;
  // the background colour beyond it.
  if (settings.pictureResource != 0) {
    Picture picture;
    const bool decoded = DecodeBitmap(BuiltInArtwork(settings.pictureResource), picture);
    ReleaseArtwork(BuiltInArtwork(settings.pictureResource));  // read once: its pixels are kept
    if (!decoded) host::Fail();
    if (picture.width == width && picture.height == height) {
      imagePixels_ = std::move(picture.pixels);
    } else {
      imagePixels_.assign(pixels, 0);
      host::Raster(imagePixels_.data(), width, height).Fill(settings.backColor);
      host::Raster(imagePixels_.data(), width, height)
          .Paste(host::Raster(picture.pixels.data(), picture.width, picture.height));
    }
  } else {
    imagePixels_.assign(pixels, 0);
    host::Raster(imagePixels_.data(), width, height).Fill(settings.backColor);
  }
  nextPixels_.resize(pixels);
  UsePixels(host::Raster(imagePixels_.data(), width, height),
            host::Raster(nextPixels_.data(), width, height), settings.pictureResource != 0);

  left_ = CreatedLeft();
  top_ = CreatedTop();
  XSetWindowAttributes attributes{};
  // No background: the picture covers every exposed pixel, and the server
  // painting one first would flicker.
  attributes.background_pixmap = None;
  attributes.border_pixel = 0;
  // StructureNotifyMask: a window destroyed by another client is learnt of.
  attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask |
                          VisibilityChangeMask | StructureNotifyMask;
  id_ = XCreateWindow(display_, connection_.root(), left_, top_, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixmap | CWBorderPixel | CWEventMask, &attributes);
  if (id_ == None) host::Fail();
  SetAlive(true);
  WatchForManagers();
  skipTaskbar_ = !settings.showInTaskbar;
  SetProperties(settings);
  gc_ = XCreateGC(display_, id_, 0, nullptr);
  MakeImage();
  ticks_ = TickGridFor(settings, MonotonicNow());
}

void X11Window::SetProperties(const host::WindowSettings& settings) {
  const std::string title = host::ToUtf8(settings.title);
  const auto titleBytes = reinterpret_cast<const unsigned char*>(title.c_str());
  const int titleLength = static_cast<int>(title.size());
  XChangeProperty(display_, id_, XA_WM_NAME, XA_STRING, 8, PropModeReplace, titleBytes,
                  titleLength);
  XChangeProperty(display_, id_, connection_.atom(kNetWmName), connection_.atom(kUtf8String), 8,
                  PropModeReplace, titleBytes, titleLength);

  char name[] = "VorlaneSkellup";
  XClassHint classHint{name, name};
  XSetClassHint(display_, id_, &classHint);

  // _NET_WM_PID goes with the machine it is valid on.
  char machine[HOST_NAME_MAX + 1] = {};
  if (gethostname(machine, sizeof machine - 1) == 0) {
    XChangeProperty(display_, id_, connection_.atom(kWmClientMachine), XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<unsigned char*>(machine),
                    static_cast<int>(std::strlen(machine)));
    const long pid = getpid();
    XChangeProperty(display_, id_, connection_.atom(kNetWmPid), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
  }

  ::Atom protocols[] = {connection_.atom(kWmDeleteWindow)};
  XSetWMProtocols(display_, id_, protocols, 1);

  WriteNormalHints();

  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = NormalState;
  XSetWMHints(display_, id_, &hints);

  // A small window of its own that stays around: managers keep such a
  // utility window floating, untitled and placed where it asks.
  const ::Atom type = connection_.atom(kNetWmWindowTypeUtility);
  XChangeProperty(display_, id_, connection_.atom(kNetWmWindowType), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);

  const long motif[5] = {kMotifDecorations, 0, 0, 0, 0};
  XChangeProperty(display_, id_, connection_.atom(kMotifWmHints), connection_.atom(kMotifWmHints),
                  32, PropModeReplace, reinterpret_cast<const unsigned char*>(motif), 5);

  std::vector<unsigned long> icon;
  const bool hasIcon =
      settings.iconResource != 0 && DecodeIcon(BuiltInArtwork(settings.iconResource), icon);
  if (settings.iconResource != 0) ReleaseArtwork(BuiltInArtwork(settings.iconResource));
  if (hasIcon) {
    XChangeProperty(display_, id_, connection_.atom(kNetWmIcon), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icon.data()),
                    static_cast<int>(icon.size()));
  }
  WriteState();
}

// Placed where the program says, not where a window manager likes; the
// position is the client area's, whatever frame the manager adds; the size
// is fixed.
void X11Window::WriteNormalHints() {
  XSizeHints size{};
  size.flags = USPosition | PPosition | PSize | PMinSize | PMaxSize | PWinGravity;
  size.x = left_;
  size.y = top_;
  size.width = size.min_width = size.max_width = ClientWidth();
  size.height = size.min_height = size.max_height = ClientHeight();
  size.win_gravity = StaticGravity;
  XSetWMNormalHints(display_, id_, &size);
}

// Before the window is first mapped its state is a property of its own;
// the window manager reads it at the map.
void X11Window::WriteState() {
  ::Atom states[3];
  int count = 0;
  if (above_) states[count++] = connection_.atom(kNetWmStateAbove);
  if (skipTaskbar_) {
    states[count++] = connection_.atom(kNetWmStateSkipTaskbar);
    states[count++] = connection_.atom(kNetWmStateSkipPager);
  }
  XChangeProperty(display_, id_, connection_.atom(kNetWmState), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(states), count);
}

// A window manager that comes up takes the screen's WM_S selection: XFixes
// tells of each new owner, at no cost meanwhile.
void X11Window::WatchForManagers() {
  int event = 0;
  int error = 0;
  if (XFixesQueryExtension(display_, &event, &error) == 0) return;
  managerEvent_ = event + XFixesSelectionNotify;
  XFixesSelectSelectionInput(display_, connection_.root(), connection_.atom(kWmScreenSelection),
                             XFixesSetSelectionOwnerNotifyMask);
}

bool X11Window::OnManagerEvent(const XEvent& event) {
  if (managerEvent_ == 0 || event.type != managerEvent_) return false;
  const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
  if (notify.selection == connection_.atom(kWmScreenSelection) && notify.owner != None) {
    OnManagerStarted();
  }
  return true;
}

// A manager that is starting can hold a map back until something else
// reaches it (openbox), or lose it: the window is looked at a few times,
// further and further apart, and mapped again while it is not. A new
// manager is looked at at once.
void X11Window::WatchMap(std::int64_t first, std::int64_t gap) {
  mapChecks_ = 5;
  mapCheckAt_ = first;
  mapCheckGap_ = gap;
}

void X11Window::OnManagerStarted() {
  if (id_ == None || !mapped_) return;
  const std::int64_t now = MonotonicNow();
  WatchMap(now, ticks_.Interval());
  CheckMapped(now);
}

void X11Window::CheckMapped(std::int64_t now) {
  if (id_ == None || now < mapCheckAt_) return;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, id_, &attributes) == 0 || attributes.map_state != IsUnmapped) {
    mapChecks_ = 0;
    return;
  }
  --mapChecks_;
  mapCheckAt_ = now + mapCheckGap_;
  mapCheckGap_ *= 2;
  // Withdrawn meanwhile: the manager reads where and how it is to be anew.
  WriteNormalHints();
  WriteState();
  placeCheckDue_ = true;
  XMapWindow(display_, id_);
}

// Some managers move a window near a screen edge to the edge when they
// first map it; it is asked once more for its place.
void X11Window::CheckPlacement() {
  placeCheckDue_ = false;
  const PointerSample& sample = Sample();
  if (sample.originX == left_ && sample.originY == top_) return;
  XMoveWindow(display_, id_, left_, top_);
  sample_.reset();
}

void X11Window::MakeImage() {
  const int screen = connection_.screen();
  Visual* visual = DefaultVisual(display_, screen);
  const int depth = DefaultDepth(display_, screen);
  const auto width = static_cast<unsigned>(ClientWidth());
  const auto height = static_cast<unsigned>(ClientHeight());
  // The frame's pixels are the 24-bit visual's own: put as they are.
  image_ = XCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                        reinterpret_cast<char*>(nextPixels_.data()), width, height, 32,
                        static_cast<int>(width * 4));
  if (image_ != nullptr && depth == 24 && image_->bits_per_pixel == 32 &&
      visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF) {
    // In this machine's byte order; Xlib swaps for a server of the other.
    image_->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    return;
  }
  // Any other visual: pixels converted one by one into an image of its own.
  if (image_ != nullptr) {
    image_->data = nullptr;
    XDestroyImage(image_);
  }
  image_ = XCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, width,
                        height, 32, 0);
  if (image_ == nullptr) host::Fail();
  image_->data =
      static_cast<char*>(std::calloc(height, static_cast<std::size_t>(image_->bytes_per_line)));
  if (image_->data == nullptr) host::Fail();
  imageOwnsPixels_ = true;
  // Pixels that are colour-map cells (8-bit PseudoColor and the like).
  if (visual->c_class != TrueColor && visual->c_class != DirectColor) {
    cells_ = CellsForPicture(display_, screen, imagePixels_.data(), imagePixels_.size());
  }
}

win::WindowHandle X11Window::Handle() {
  CheckAlive();
  return static_cast<win::WindowHandle>(id_);
}

// --- The screen ---

void X11Window::Invalidate(const host::PixelBox& box) { invalidated_.Include(box); }

void X11Window::ShowDrawing() {
  if (id_ == None) return;
  if (!invalidated_.Empty()) {
    Drawing().Restore(Image(), invalidated_);
    Put(invalidated_);
    invalidated_ = {};
  }
  const host::PixelBox changed = Drawing().Changes();
  if (changed.Empty()) return;
  Put(changed);
}

// Copies a box of the next frame to the window. The server answers nothing:
// a put that it refuses shows up as an error, counted and passed over.
void X11Window::Put(const host::PixelBox& box) {
  if (!mapped_ || box.Empty()) return;
  if (imageOwnsPixels_) {
    Visual* visual = DefaultVisual(display_, connection_.screen());
    for (std::int32_t y = box.top; y < box.bottom; ++y) {
      for (std::int32_t x = box.left; x < box.right; ++x) {
        const std::uint32_t p =
            nextPixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(ClientWidth()) +
                        static_cast<std::size_t>(x)];
        XPutPixel(image_, x, y,
                  !cells_.Empty() ? cells_.Pixel(p)
                                  : Channel((p >> 16) & 0xFF, visual->red_mask) |
                                        Channel((p >> 8) & 0xFF, visual->green_mask) |
                                        Channel(p & 0xFF, visual->blue_mask));
      }
    }
  }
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
    XPutImage(display_, id_, gc_, image_, box.left, top, box.left, top,
              static_cast<unsigned>(width),
              static_cast<unsigned>(std::min(bandRows, box.bottom - top)));
  }
}

// --- Place, pointer and stacking ---

win::RECT X11Window::PlacedAt() {
  CheckAlive();
  if (mapped_) return Rectangle();
  return {left_, top_, left_ + ClientWidth(), top_ + ClientHeight()};
}

void X11Window::MoveTo(std::int32_t left, std::int32_t top) {
  CheckAlive();
  left_ = left;
  top_ = top;
  XMoveWindow(display_, id_, left, top);
  if (!mapped_) WriteNormalHints();  // where a window manager puts it when it comes up
  sample_.reset();
}

void X11Window::Show() {
  CheckAlive();
  // Placed on the primary monitor: the position counted from its corner.
  if (const auto origin = host_.TakeScreenOrigin(); origin && !mapped_) {
    MoveTo(left_ + origin->x, top_ + origin->y);
  }
  XMapWindow(display_, id_);
  mapped_ = true;
  placeCheckDue_ = true;
  const std::int64_t now = MonotonicNow();
  // The map is looked at on the ticks after a start.
  WatchMap(now + 2 * ticks_.Interval(), 2 * ticks_.Interval());
}

const X11Window::PointerSample& X11Window::Sample() {
  if (!sample_) {
    ::Window root = None;
    ::Window child = None;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned mask = 0;
    if (XQueryPointer(display_, id_, &root, &child, &rootX, &rootY, &windowX, &windowY, &mask)) {
      sample_ = PointerSample{rootX, rootY, rootX - windowX, rootY - windowY};
    } else {
      // The pointer is on another screen: the window's place is asked apart.
      int x = 0;
      int y = 0;
      XTranslateCoordinates(display_, id_, connection_.root(), 0, 0, &x, &y, &child);
      sample_ = PointerSample{rootX, rootY, x, y};
    }
  }
  return *sample_;
}

win::RECT X11Window::Rectangle() {
  CheckAlive();
  const PointerSample& sample = Sample();
  return {sample.originX, sample.originY, sample.originX + ClientWidth(),
          sample.originY + ClientHeight()};
}

win::POINT X11Window::Pointer() {
  CheckAlive();
  return {Sample().rootX, Sample().rootY};
}

void X11Window::SetAbove(bool above) {
  CheckAlive();
  above_ = above;
  if (!mapped_) {
    WriteState();
  } else {
    SendState(connection_, id_, above, connection_.atom(kNetWmStateAbove));
    if (above) RaiseAbove();
  }
}

// Without a window manager nobody keeps the face above: it raises itself,
// at most once a tick, so two windows that both want the top can't keep
// the processor busy between them.
void X11Window::RaiseAbove() {
  const std::int64_t now = MonotonicNow();
  if (now - lastRaise_ < ticks_.Interval()) {
    raiseWanted_ = true;
    return;
  }
  raiseWanted_ = false;
  lastRaise_ = now;
  XRaiseWindow(display_, id_);
}

bool X11Window::SetShape(const Rectangles& rectangles) {
  CheckAlive();
  if (!connection_.hasShape()) return false;
  std::vector<XRectangle> shape;
  shape.reserve(rectangles.size());
  // X's rectangles are 16 bits a coordinate: the window's own never reach that.
  const auto clamp = [](std::int32_t v) { return std::clamp(v, SHRT_MIN, SHRT_MAX); };
  for (const win::RECT& r : rectangles) {
    const std::int32_t left = clamp(r.left);
    const std::int32_t top = clamp(r.top);
    const std::int32_t right = clamp(r.right);
    const std::int32_t bottom = clamp(r.bottom);
    if (right <= left || bottom <= top) continue;
    shape.push_back({static_cast<short>(left), static_cast<short>(top),
                     static_cast<unsigned short>(right - left),
                     static_cast<unsigned short>(bottom - top)});
  }
  return connection_.Succeeds([&] {
    XShapeCombineRectangles(display_, id_, ShapeBounding, 0, 0, shape.data(),
                            static_cast<int>(shape.size()), ShapeSet, Unsorted);
  });
}

}  // namespace x11
