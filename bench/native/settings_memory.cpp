// The memory a big settings file takes: each file read as a start reads it
// (Top, then Left) and saved as a double-click saves it (Top and Left in one
// save), each in a child process of its own, whose peak resident size the
// kernel keeps; set against the file's size. And the disk a sparse file
// takes before and after the save.
//
//   settings_memory FOLDER MIB...   prints one JSON object:
//   {"dense": {"MIB": {"size": KB, "read": KB, "save": KB}},
//    "sparse": {"MIB": {... , "allocated before": KB, "allocated after": KB}}}
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "utf8.h"
#include "x11_files.h"

namespace {

constexpr char16_t kSection[] = u"Vorlane Skellup";
constexpr char kOurs[] = "[Vorlane Skellup]\r\nTop=300\r\nLeft=450\r\n";

bool WriteAll(int fd, const std::string& bytes) {
  return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// Sections of other programs up to the size, then the program's own.
bool MakeDense(const std::string& path, std::size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::string chunk;
  std::size_t written = 0;
  for (int part = 0; written < size; ++part) {
    chunk = "[Part " + std::to_string(part) + "]\r\n";
    for (int key = 0; key < 1000; ++key)
      chunk += "Key" + std::to_string(key) + "=" + std::string(100, 'v') + "\r\n";
    if (!WriteAll(fd, chunk)) return false;
    written += chunk.size();
  }
  const bool done = WriteAll(fd, kOurs);
  return close(fd) == 0 && done;
}

// The program's section, a hole of the size, another section.
bool MakeSparse(const std::string& path, std::size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::string tail = "\r\n[Other]\r\nA=1\r\n";
  const bool done = WriteAll(fd, kOurs) && lseek(fd, static_cast<off_t>(size), SEEK_SET) >= 0 &&
                    WriteAll(fd, tail);
  return close(fd) == 0 && done;
}

// The peak resident size of a child that runs body, in KB; -1 if it failed.
long PeakOf(const std::function<bool()>& body) {
  const pid_t child = fork();
  if (child == 0) _exit(body() ? 0 : 1);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return usage.ru_maxrss;
}

long Kilobytes(off_t bytes) { return static_cast<long>(bytes / 1024); }

struct stat Status(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info;
}

// Reads and saves the file; prints its figures.
void Measure(const std::string& path, bool sparse) {
  const std::u16string file = host::FromUtf8(path);
  const struct stat before = Status(path);
  const long read = PeakOf([&] {
    char16_t buffer[2048];
    return x11::GetPrivateProfileString(kSection, u"TOP", u"", buffer, 2048, file.c_str()) == 3 &&
           x11::GetPrivateProfileString(kSection, u"LEFT", u"", buffer, 2048, file.c_str()) == 3;
  });
  const long save = PeakOf([&] {
    x11::ProfileWrites writes;
    writes.Open();
    const bool done = writes.Write(kSection, u"Top", u"315", file.c_str()) == 1 &&
                      writes.Write(kSection, u"Left", u"465", file.c_str()) == 1;
    writes.Close();
    return done;
  });
  std::printf("\"size\": %ld, \"read\": %ld, \"save\": %ld", Kilobytes(before.st_size), read, save);
  if (sparse)
    std::printf(", \"allocated before\": %ld, \"allocated after\": %ld",
                Kilobytes(before.st_blocks * 512), Kilobytes(Status(path).st_blocks * 512));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: settings_memory FOLDER MIB...\n");
    return 2;
  }
  const std::string path = std::string(argv[1]) + "/VorlaneSkellup.ini";
  std::printf("{");
  for (const bool sparse : {false, true}) {
    std::printf("%s\"%s\": {", sparse ? ", " : "", sparse ? "sparse" : "dense");
    for (int i = 2; i < argc; ++i) {
      const std::size_t size = std::strtoull(argv[i], nullptr, 10) << 20;
      if (!(sparse ? MakeSparse(path, size) : MakeDense(path, size))) {
        std::fprintf(stderr, "settings_memory: cannot make %s\n", path.c_str());
        return 1;
      }
      std::printf("%s\"%s\": {", i > 2 ? ", " : "", argv[i]);
      Measure(path, sparse);
      std::printf("}");
      std::fflush(stdout);
      unlink(path.c_str());
    }
    std::printf("}");
  }
  std::printf("}\n");
  return 0;
}
