// The eyes' tick and the shaping at load, natively, against lean doubles.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bitmap_file.h"
#include "count_allocations.h"
#include "lean_doubles.h"
#include "mouse_watch.h"
#include "trimmer.h"
#include "win32_paths.h"

namespace {

// Stands in for the desktop with fixed answers and the one window it was given. It holds a
// reference, so that window must outlive it.
class NullHost final : public host::Host {
 public:
  explicit NullHost(host::Window& window) : window_(window) {}
  bool PrevInstance() override { return false; }
  language::Text AppPath() override { return u"C:\\"; }
  language::Text AppExeName() override { return u"Face"; }
  char16_t PathSeparator() override { return win32::PathSeparator(); }
  bool IsFullPath(const language::Text& path) override { return win32::IsFullPath(path); }
  bool PathsIgnoreCase() override { return win32::PathsIgnoreCase(); }
  float ScreenWidth() override { return 28800; }
  // Makes nothing and ignores the settings: the existing window goes through the Load handler
  // first and is then returned, so Load runs before the caller has the reference.
  host::Window& CreateForm(const host::WindowSettings&, host::WindowEvents& events) override {
    events.Load(window_);
    return window_;
  }
  // Must not return, and aborts so that an unexpected end of the program can't pass for a finished
  // run.
  [[noreturn]] void End() override { std::abort(); }

 private:
  host::Window& window_;
};

// The raster lies over the window's own memory, so Set writes straight into its image without
// going through the canvas. The window must be 173 x 250 as well, since the loops use these sizes.
void LoadFace(bench::LeanWindow& window) {
  const testing_support::Bitmap face = testing_support::ReadBitmap(FACE_BMP_PATH);
  if (face.width != 173) std::abort();
  host::Raster image(window.image().data(), 173, 250);
  for (int y = 0; y < 250; ++y)
    for (int x = 0; x < 173; ++x) image.Set(x, y, face.At(x, y));
}

// One tick and its way to the screen. With the pointer moving, every tick
// works out new pupils; with it still, every tick draws what is there.
void BM_EyeTrackerTick(benchmark::State& state) {
  const bool moving = state.range(0) != 0;
  bench::LeanWindow window(173, 250);
  bench::CountingApi api;
  NullHost host(window);
  app::Commands commands(host, api);
  app::FaceWindowVariable variable(host, api, commands);
  app::fMouseWatch& face = variable();
  long ticks = 0;
  // Read after the set-up, so that its allocations stay out of the figure per tick.
  const long before = bench::Allocations();
  for (auto _ : state) {
    if (moving) {
      // Tick 0 puts the pointer at (-100, 0), tick 599 at (499, 299), and tick 600 starts again.
      // Ticks 200 to 299 cross the api's window rectangle, from (100, 200) to (199, 299).
      api.cursor = {static_cast<std::int32_t>(ticks % 600) - 100,
                    static_cast<std::int32_t>(ticks % 300)};
    }
    face.EyeTracker();
    window.EndEvent();
    ++ticks;
  }
  benchmark::DoNotOptimize(window.shown);
  state.counters["allocations_per_tick"] =
      static_cast<double>(bench::Allocations() - before) / static_cast<double>(ticks);
}
BENCHMARK(BM_EyeTrackerTick)->ArgName("moving")->Arg(1)->Arg(0);

void BM_TrimFace(benchmark::State& state) {
  bench::LeanWindow window(173, 250);
  LoadFace(window);
  bench::CountingApi api;
  for (auto _ : state) {
    // A new trimmer for each pass, so that nothing held in one carries over to the next.
    app::cTrimmer trimmer(api);
    trimmer.TrimForm(window);
  }
  // The average of creating and combining calls for one shaping; CountingApi leaves deletions out.
  state.counters["region_calls"] =
      static_cast<double>(api.regionCalls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TrimFace)->Unit(benchmark::kMicrosecond);

// The floor: one plain pass over the same pixels, comparing each with the key.
void BM_PixelLoopFloor(benchmark::State& state) {
  bench::LeanWindow window(173, 250);
  LoadFace(window);
  const host::Raster image(window.image().data(), 173, 250);
  for (auto _ : state) {
    const std::uint32_t key = image.Get(0, 0);
    long kept = 0;
    for (int y = 0; y < 250; ++y)
      for (int x = 0; x < 173; ++x) kept += image.Get(x, y) != key;
    // Without a use of the sum the compiler could drop the whole loop.
    benchmark::DoNotOptimize(kept);
  }
}
BENCHMARK(BM_PixelLoopFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
