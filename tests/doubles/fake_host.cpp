#include "fake_host.h"

#include <sstream>

#include "failure.h"

namespace testing_support {

namespace {

std::string Describe(const char* name, double value) {
  std::ostringstream out;
  out << name << ' ' << value;
  return out.str();
}

}  // namespace

FakeWindow::FakeWindow(std::vector<std::string>& log, const host::WindowSettings& settings,
                       float tpp)
    : top(settings.topTwips),
      left(settings.leftTwips),
      twipsPerPixel(tpp),
      scaleMode(settings.scaleMode),
      autoRedraw(settings.autoRedraw),
      fillColor(settings.fillColor),
      clientWidth(host::RoundToInt32(settings.clientWidthTwips / tpp)),
      clientHeight(host::RoundToInt32(settings.clientHeightTwips / tpp)),
      log_(log) {
  width = static_cast<float>(clientWidth) * tpp;
  hasPicture = settings.pictureResource != 0;
  imagePixels.assign(static_cast<std::size_t>(clientWidth) * static_cast<std::size_t>(clientHeight),
                     0);
  image().Fill(settings.backColor);
  screenPixels = imagePixels;
}

void FakeWindow::Check(const char* operation) {
  if (failing.count(operation)) host::Fail();
}

float FakeWindow::ToPixels(float value) const {
  return scaleMode == host::kUnitTwips ? value / twipsPerPixel : value;
}

float FakeWindow::FromPixels(float value) const {
  return scaleMode == host::kUnitTwips ? value * twipsPerPixel : value;
}

win::WindowHandle FakeWindow::Handle() {
  Check("Handle");
  return handle;
}

float FakeWindow::Top() {
  Check("Top");
  return top;
}

void FakeWindow::SetTop(float twips) {
  Check("SetTop");
  host::WindowPixel(twips, twipsPerPixel);  // the double keeps the twips as given
  top = twips;
  log_.push_back(Describe("SetTop", twips));
}

float FakeWindow::Left() {
  Check("Left");
  return left;
}

void FakeWindow::SetLeft(float twips) {
  Check("SetLeft");
  host::WindowPixel(twips, twipsPerPixel);
  left = twips;
  log_.push_back(Describe("SetLeft", twips));
}

float FakeWindow::Width() {
  Check("Width");
  log_.push_back("Width");
  return width;
}

void FakeWindow::Show() {
  Check("Show");
  visible = true;
  log_.push_back("Show");
}

bool FakeWindow::HasPicture() {
  Check("HasPicture");
  return hasPicture;
}

std::int16_t FakeWindow::ScaleMode() {
  Check("ScaleMode");
  return scaleMode;
}

void FakeWindow::SetScaleMode(std::int16_t unit) {
  Check("SetScaleMode");
  if (unit != host::kUnitTwips && unit != host::kUnitPixels) host::Fail();
  scaleMode = unit;
  log_.push_back(Describe("SetScaleMode", unit));
}

bool FakeWindow::AutoRedraw() {
  Check("AutoRedraw");
  return autoRedraw;
}

void FakeWindow::SetAutoRedraw(bool on) {
  Check("SetAutoRedraw");
  autoRedraw = on;
  log_.push_back(Describe("SetAutoRedraw", on));
}

float FakeWindow::ScaleWidth() {
  Check("ScaleWidth");
  if (scaleWidthOverride) return *scaleWidthOverride;
  return FromPixels(static_cast<float>(clientWidth));
}

float FakeWindow::ScaleHeight() {
  Check("ScaleHeight");
  if (scaleHeightOverride) return *scaleHeightOverride;
  return FromPixels(static_cast<float>(clientHeight));
}

host::Colour FakeWindow::Point(float x, float y) {
  Check("Point");
  if (pointReadsBeforeFailure >= 0 && pointReads >= pointReadsBeforeFailure) host::Fail();
  ++pointReads;
  // As the hosts' canvas reads: the nearest pixel, a half to the even one.
  const double unit = scaleMode == host::kUnitTwips ? twipsPerPixel : 1.0;
  return image().Get(host::RoundToInt32(static_cast<double>(x) / unit),
                     host::RoundToInt32(static_cast<double>(y) / unit));
}

void FakeWindow::SetFillColor(host::Colour colour) {
  Check("SetFillColor");
  fillColor = colour;
}

void FakeWindow::Circle(float x, float y, float radius, host::Colour outline) {
  Check("Circle");
  circles.push_back({x, y, radius, outline, fillColor});
  host::Raster target = autoRedraw ? image() : screen();
  target.Circle(ToPixels(x), ToPixels(y), ToPixels(radius), outline, fillColor);
}

void FakeHost::Check(const char* operation) {
  if (failing.count(operation)) host::Fail();
}

bool FakeHost::PrevInstance() {
  Check("PrevInstance");
  log.push_back("PrevInstance");
  return prevInstance;
}

host::Text FakeHost::AppPath() {
  Check("AppPath");
  return appPath;
}

host::Text FakeHost::AppExeName() {
  Check("AppExeName");
  return exeName;
}

char16_t FakeHost::PathSeparator() {
  Check("PathSeparator");
  return pathSeparator;
}

bool FakeHost::IsFullPath(const host::Text& path) {
  Check("IsFullPath");
  if (pathSeparator == u'/') return path.size() > 1 && path[0] == u'/';
  return path.size() >= 3 && path[1] == u':' && path[2] == u'\\';
}

bool FakeHost::PathsIgnoreCase() { return pathSeparator != u'/'; }

float FakeHost::ScreenWidth() {
  Check("ScreenWidth");
  log.push_back("ScreenWidth");
  return screenWidth;
}

host::Window& FakeHost::CreateForm(const host::WindowSettings& settings,
                                   host::WindowEvents& events) {
  log.push_back("CreateForm");
  Check("CreateForm");
  if (creationFailures != 0) {
    if (creationFailures > 0) --creationFailures;
    host::Fail();
  }
  window = std::make_unique<FakeWindow>(log, settings, twipsPerPixel);
  if (paintPicture) paintPicture(*window);
  window->screenPixels = window->imagePixels;
  events.Load(*window);
  log.push_back("Loaded");
  return *window;
}

void FakeHost::End() {
  log.push_back("End");
  throw ProgramEnded{};
}

}  // namespace testing_support
