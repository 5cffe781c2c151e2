// Counts a program's round trips to the X server. Loaded with LD_PRELOAD, it
// stands in for libX11's _XReply, through which every request that waits for
// an answer goes (libX11 calls it through its own PLT), and adds one to a
// 64-bit counter in the file that COUNT_REPLIES_FILE names. The file is
// mapped, so a benchmark reads the count while the program runs.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {

using Reply = int (*)(void*, void*, int, int);

std::uint64_t* Counter() {
  static std::uint64_t* counter = [] {
    const char* path = std::getenv("COUNT_REPLIES_FILE");
    if (path == nullptr) return static_cast<std::uint64_t*>(nullptr);
    const int file = open(path, O_RDWR | O_CREAT, 0644);
    if (file < 0) return static_cast<std::uint64_t*>(nullptr);
    void* mapped = MAP_FAILED;
    if (ftruncate(file, sizeof(std::uint64_t)) == 0) {
      mapped = mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    }
    close(file);
    return mapped == MAP_FAILED ? nullptr : static_cast<std::uint64_t*>(mapped);
  }();
  return counter;
}

}  // namespace

extern "C" int _XReply(void* display, void* reply, int extra, int discard) {
  static const auto real = reinterpret_cast<Reply>(dlsym(RTLD_NEXT, "_XReply"));
  if (std::uint64_t* counter = Counter()) {
    std::atomic_ref<std::uint64_t>(*counter).fetch_add(1, std::memory_order_relaxed);
  }
  return real(display, reply, extra, discard);
}
