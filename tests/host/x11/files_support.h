// What the tests of the profile functions on real POSIX files share: a
// folder of their own, the file's bytes, writes and reads of the program's
// section, and children that run as someone else.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "utf8.h"
#include "x11_files.h"

namespace files_support {

using std::string;
using std::u16string;

inline constexpr char16_t kSection[] = u"Vorlane Skellup";

inline u16string Wide(const string& bytes) { return host::FromUtf8(bytes); }

inline std::optional<string> Contents(const string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  string bytes;
  char chunk[65536];
  ssize_t got = 0;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(got));
  close(fd);
  return bytes;
}

inline void Put(const string& path, const string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

inline std::set<string> Names(const string& folder) {
  std::set<string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

inline struct stat Status(const string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

inline int Write(const string& file, const u16string& key, const u16string& value) {
  return x11::WritePrivateProfileString(kSection, key.c_str(), value.c_str(), Wide(file).c_str());
}

inline u16string Read(const string& file, const u16string& key) {
  char16_t buffer[64];
  const std::uint32_t count = x11::GetPrivateProfileString(kSection, key.c_str(), u"(default)",
                                                           buffer, 64, Wide(file).c_str());
  return u16string(buffer, count);
}

// Runs body in a child process and gives its exit status, or -1 if it did
// not exit by itself.
inline int InChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Someone other than root, for what root may always do.
inline bool BecomeNobody() {
  return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

// A folder of its own for each test, removed with everything in it.
struct FilesFolder : ::testing::Test {
  string root;
  string file;

  void SetUp() override {
    string pattern = (std::filesystem::temp_directory_path() / "face-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern + "/";
    file = root + "VorlaneSkellup.ini";
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(root, error);
  }
  // Whatever the folder holds beside the settings file.
  std::set<string> Others(const string& folder) {
    std::set<string> names = Names(folder);
    names.erase("VorlaneSkellup.ini");
    return names;
  }
};

}  // namespace files_support
