/*
 * Finds the program's path and name, restores long file names, and reads and writes settings
 * strings, asking the host and the Windows functions it was given. Work is cut into Attempt steps:
 * one that fails is skipped and the next goes on with the values as they stand. Results and counts
 * therefore start out empty or 0, which the later steps take as failure.
 */
#include "commands.h"

#include <algorithm>

#include "failure.h"

namespace app {

using language::Attempt;

// Three separate steps, so that the name is still fetched when the path fails; an empty path then
// becomes the separator alone.
void Commands::InitPaths() {
  Attempt([&] { AppPath = host_.AppPath(); });
  Attempt([&] { AddBackslash(AppPath); });
  Attempt([&] { ExeName = host_.AppExeName(); });
}

Text& Commands::AddBackslash(Text& path) {
  const char16_t separator = host_.PathSeparator();
  if (path.empty() || path.back() != separator) path += separator;
  return path;
}

namespace {

constexpr std::uint32_t kLongPathBuffer = 260;

bool StartsWord(char16_t previous) {
  return previous == u' ' || previous == u'-' || previous == u'(' || previous == u'_' ||
         previous == u'\\';
}

}  // namespace

Text Commands::GetLongFileName(Text path) {
  Text result;
  Text buffer;
  std::uint32_t length = 0;
  Attempt([&] { buffer = Text(kLongPathBuffer, u'\0'); });
  Attempt([&] {
    length = api_.GetLongPathNameW(path.c_str(), buffer.data(),
                                   static_cast<std::uint32_t>(buffer.size()));
  });
  // A long path that does not fit the buffer is asked for again at the size
  // the system names, rather than lost.
  Attempt([&] {
    // On success the length leaves out the closing null and is below the buffer's size; otherwise
    // it is the size needed, null included. A name of 300 characters answers 301, gets a buffer of
    // 302 and then answers 300.
    if (length >= buffer.size()) {
      buffer = Text(length + 1, u'\0');
      length = api_.GetLongPathNameW(path.c_str(), buffer.data(),
                                     static_cast<std::uint32_t>(buffer.size()));
      // The name may have grown between the calls; what still doesn't fit counts as failure.
      if (length >= buffer.size()) length = 0;
    }
  });
  if (length != 0) {
    Attempt([&] { result = buffer.substr(0, buffer.find(u'\0')); });
    return result;
  }
  Attempt([&] {
    if (!host_.PathsIgnoreCase()) {
      result = path;  // another case would name another file
      return;
    }
    // The fallback guesses the case: C:\MY FACE.EXE becomes C:\My Face.exe. The first character
    // has none before it, so it is set apart, and only if the path isn't empty.
    Text recased = path;
    const std::size_t n = recased.size();
    for (std::size_t i = 1; i < n; ++i) {
      recased[i] =
          StartsWord(recased[i - 1]) ? api_.UpperCase(recased[i]) : api_.LowerCase(recased[i]);
    }
    if (n > 0) recased[0] = api_.UpperCase(recased[0]);
    result = recased;
  });
  return result;
}

Text Commands::UpperCased(Text text) {
  for (char16_t& c : text) c = api_.UpperCase(c);
  return text;
}

Text Commands::ReadIniString(const Text& section, const Text& key, const Text& file,
                             const Text& defaultValue) {
  constexpr std::uint32_t kBufferSize = 2048;
  Text result;
  Text buffer;
  Text upperSection;
  Text upperKey;
  std::int32_t count = 0;
  Attempt([&] { buffer = Text(kBufferSize, u' '); });
  Attempt([&] {
    // The section is handed over last, so a failure in either conversion leaves both names empty.
    Text s = UpperCased(section);
    upperKey = UpperCased(key);
    upperSection = static_cast<Text&&>(s);
  });
  Attempt([&] {
    // The call is told of 2048 characters, so a buffer that could not be made must stop it here;
    // count then stays 0.
    if (buffer.size() != kBufferSize) language::Fail("profile buffer");
    count = static_cast<std::int32_t>(api_.GetPrivateProfileStringW(
        upperSection.c_str(), upperKey.c_str(), u"", buffer.data(), kBufferSize, file.c_str()));
  });
  Attempt([&] {
    // A key whose value is empty also counts 0 and gives the default.
    if (count <= 0) {
      result = defaultValue;
    } else {
      result = Text(buffer.data(),
                    std::min<std::size_t>(static_cast<std::size_t>(count), buffer.size()));
    }
  });
  return result;
}

// Names go out in the case given, while ReadIniString asks in capitals; the two meet because
// profile lookups ignore case.
void Commands::WriteIniString(const Text& section, const Text& key, const Text& value,
                              const Text& file) {
  // A write that fails is skipped like any failed statement, with the
  // system's reason for the trace; nothing else follows from it.
  Attempt([&] {
    if (api_.WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(),
                                        file.c_str()) == 0)
      language::Fail("WritePrivateProfileStringW", api_.GetLastError());
  });
}

}  // namespace app
