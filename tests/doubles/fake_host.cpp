/*
 * Plays a program's host and its one window in memory. The host and the window write to one shared
 * log, so a test can read the order of calls across both, and names put in their failing sets make
 * operations raise. The window lays three equally large pixel buffers under the canvas: the image,
 * the next frame and the screen. CreateForm joins these parts: it builds the window, lets the test
 * paint the image, runs the load handler and then shows what the handler drew.
 */
#include "fake_host.h"

#include <sstream>

#include "failure.h"
#include "win32_paths.h"

#ifndef _WIN32
#include "x11_paths.h"
#endif

namespace testing_support {

namespace {

// Uses the stream's default format, so whole numbers lose their decimals and long ones are rounded
// to six digits: 1500 gives "SetTop 1500", and a bool gives 1 or 0.
std::string Describe(const char* name, double value) {
  std::ostringstream out;
  out << name << ' ' << value;
  return out.str();
}

// Reads the size from the canvas base, which is complete before the constructor sizes its buffers.
// Widening each side first keeps the product out of int arithmetic.
std::size_t PixelCount(const FakeWindow& window) {
  return static_cast<std::size_t>(window.ClientWidth()) *
         static_cast<std::size_t>(window.ClientHeight());
}

// The file naming is the host's own, by its functions; the Windows build has
// only Windows'.
struct Naming {
  char16_t (*separator)();
  bool (*isFullPath)(const language::Text&);
  bool (*ignoreCase)();
};

const Naming& NamingOf([[maybe_unused]] HostRules rules) {
  // Static, because the caller gets a reference that outlives the call.
  static constexpr Naming windows{win32::PathSeparator, win32::IsFullPath, win32::PathsIgnoreCase};
#ifndef _WIN32
  static constexpr Naming posix{x11::PathSeparator, x11::IsFullPath, x11::PathsIgnoreCase};
  if (rules == HostRules::kPosix) return posix;
#endif
  return windows;
}

}  // namespace

// The buffers are built in their order of declaration, as the later two take their size from
// imagePixels_. The canvas is given rasters on their raw data, so the vectors must not be resized
// afterwards.
FakeWindow::FakeWindow(std::vector<std::string>& log, const host::WindowSettings& settings,
                       double twipsPerPixel)
    : Canvas(settings, twipsPerPixel, twipsPerPixel),
      log_(log),
      imagePixels_(PixelCount(*this)),
      nextPixels_(imagePixels_.size()),
      screenPixels_(imagePixels_.size()),
      placed_{CreatedLeft(), CreatedTop(), CreatedLeft() + ClientWidth(),
              CreatedTop() + ClientHeight()} {
  host::Raster picture(imagePixels_.data(), ClientWidth(), ClientHeight());
  picture.Fill(settings.backColor);
  UsePixels(picture, host::Raster(nextPixels_.data(), ClientWidth(), ClientHeight()),
            settings.pictureResource != 0);
  SetAlive(true);
  Repaint();
}

// Runs at the start of each window operation that can fail, so a failing one leaves no log line,
// record or changed state behind.
void FakeWindow::Check(const char* operation) {
  if (failing.count(operation)) language::Fail(operation);
}

// As the X11 host shows a window's drawing (X11Window::ShowDrawing): boxes
// drawn into the persistent image first, then the canvas's own showing.
// A refresh that is due goes out before the handler on the hosts; here the
// handler has run, but it has drawn nothing on the screen or the frame yet,
// so the screen comes to the same.
void FakeWindow::EndEvent() {
  ShowRefresh();
  PutInvalidated(invalidated_);
  ShowDrawing();
}

// Takes the pixels from the next frame, not from the image.
void FakeWindow::Put(const host::PixelBox& box) { screen().CopyFrom(Next(), box); }

void FakeWindow::Repaint() {
  ShowImage({0, 0, ClientWidth(), ClientHeight()});
  // The whole client area has just been shown, so no older box may stay pending for EndEvent.
  invalidated_ = {};
}

void FakeWindow::MoveTo(std::int32_t left, std::int32_t top) {
  // Right and bottom lie one past the last pixel: a window 200 wide moved to left 100 gets right
  // 300.
  placed_ = {left, top, left + ClientWidth(), top + ClientHeight()};
}

winapi::WindowHandle FakeWindow::Handle() {
  Check("Handle");
  return handle;
}

float FakeWindow::Top() {
  Check("Top");
  return Canvas::Top();
}

// The log holds the twips as the logic gave them; Top() reads where the
// window went.
void FakeWindow::SetTop(float twips) {
  Check("SetTop");
  Canvas::SetTop(twips);
  log_.push_back(Describe("SetTop", twips));
}

float FakeWindow::Left() {
  Check("Left");
  return Canvas::Left();
}

void FakeWindow::SetLeft(float twips) {
  Check("SetLeft");
  Canvas::SetLeft(twips);
  log_.push_back(Describe("SetLeft", twips));
}

float FakeWindow::Width() {
  Check("Width");
  // Unlike the window's other getters, this one logs the read.
  log_.push_back("Width");
  return Canvas::Width();
}

void FakeWindow::Show() {
  Check("Show");
  visible = true;
  log_.push_back("Show");
}

bool FakeWindow::HasPicture() {
  Check("HasPicture");
  return Canvas::HasPicture();
}

std::int16_t FakeWindow::ScaleMode() {
  Check("ScaleMode");
  return Canvas::ScaleMode();
}

void FakeWindow::SetScaleMode(std::int16_t unit) {
  Check("SetScaleMode");
  Canvas::SetScaleMode(unit);
  log_.push_back(Describe("SetScaleMode", unit));
}

bool FakeWindow::AutoRedraw() {
  Check("AutoRedraw");
  return Canvas::AutoRedraw();
}

void FakeWindow::SetAutoRedraw(bool on) {
  Check("SetAutoRedraw");
  Canvas::SetAutoRedraw(on);
  log_.push_back(Describe("SetAutoRedraw", on));
}

float FakeWindow::ScaleWidth() {
  Check("ScaleWidth");
  // Tested for presence, not value, so an override of 0 counts too. A failure on demand still
  // comes first.
  if (scaleWidthOverride) return *scaleWidthOverride;
  return Canvas::ScaleWidth();
}

float FakeWindow::ScaleHeight() {
  Check("ScaleHeight");
  if (scaleHeightOverride) return *scaleHeightOverride;
  return Canvas::ScaleHeight();
}

host::Colour FakeWindow::Point(float x, float y) {
  Check("Point");
  // With a limit of 2, the reads that find pointReads at 0 and 1 succeed and the third fails. A
  // failed read is not counted, so later ones fail as well.
  if (pointReadsBeforeFailure >= 0 && pointReads >= pointReadsBeforeFailure)
    language::Fail("Point");
  ++pointReads;
  return Canvas::Point(x, y);
}

void FakeWindow::SetFillColor(host::Colour colour) {
  Check("SetFillColor");
  Canvas::SetFillColor(colour);
}

void FakeWindow::Circle(float x, float y, float radius, host::Colour outline) {
  Check("Circle");
  // Keeps the fill colour of this moment, so a later SetFillColor does not change the record.
  circles.push_back({x, y, radius, outline, FillColor()});
  Canvas::Circle(x, y, radius, outline);
}

FakeHost::FakeHost(HostRules hostRules)
    : rules(hostRules), appPath(hostRules == HostRules::kWindows ? u"C:\\Tools" : u"/opt/Tools") {}

void FakeHost::Check(const char* operation) {
  if (failing.count(operation)) language::Fail(operation);
}

bool FakeHost::PrevInstance() {
  Check("PrevInstance");
  log.push_back("PrevInstance");
  return prevInstance;
}

language::Text FakeHost::AppPath() {
  Check("AppPath");
  return appPath;
}

language::Text FakeHost::AppExeName() {
  Check("AppExeName");
  return exeName;
}

char16_t FakeHost::PathSeparator() {
  Check("PathSeparator");
  return NamingOf(rules).separator();
}

bool FakeHost::IsFullPath(const language::Text& path) {
  Check("IsFullPath");
  return NamingOf(rules).isFullPath(path);
}

bool FakeHost::PathsIgnoreCase() { return NamingOf(rules).ignoreCase(); }

float FakeHost::ScreenWidth() {
  Check("ScreenWidth");
  log.push_back("ScreenWidth");
  return screenWidth;
}

host::Window& FakeHost::CreateForm(const host::WindowSettings& settings,
                                   host::WindowEvents& events) {
  // Logged before the check, so failed attempts show in the log too.
  log.push_back("CreateForm");
  Check("CreateForm");
  if (creationFailures != 0) {
    // A count of 2 fails two calls and lets the third through; -1 is never counted down and so
    // fails every time.
    if (creationFailures > 0) --creationFailures;
    language::Fail("CreateForm");
  }
  // The host owns the window. Another call replaces it, which ends the life of the window that
  // earlier references name.
  window = std::make_unique<FakeWindow>(log, settings, twipsPerPixel);
  if (paintPicture) {
    paintPicture(*window);
    window->Repaint();
  }
  // The handler finds the painted picture in the image and can already reach the window through
  // the host. If it throws, the window stays but "Loaded" is not logged.
  events.Load(*window);
  window->EndEvent();
  log.push_back("Loaded");
  return *window;
}

void FakeHost::End() {
  log.push_back("End");
  throw ProgramEnded{};
}

}  // namespace testing_support
