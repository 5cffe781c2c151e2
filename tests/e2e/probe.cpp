// A small Windows program for the end-to-end cases: it looks at a running
// program from outside, and reads and writes settings files through the
// profile functions, so a case can compare the program's file with theirs.
//
//   probe counts NAME             one line per running NAME.exe:
//                                 pid=... handles=... gdi=... windows=... ...
//   probe write SECTION FILE TOP LEFT [FILE TOP LEFT ...]
//                                 writes Top, then Left, into each file
//   probe read SECTION FILE...    prints Top and Left of each file, one file a
//                                 line, as the profile functions read them
//   probe repaint TITLE           has the window of that title repainted, and
//                                 returns once it has been
//
// Under Wine, GetGuiResources and GetProcessHandleCount answer 0, so the
// figures that matter are gathered where Wine keeps them: handles from the
// server's handle list, GDI objects from the program's own handle table.

#include <windows.h>
// After windows.h, which they build on.
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::wstring Wide(const char* text) {
  const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, result.data(), size);
  result.resize(std::wcslen(result.c_str()));
  return result;
}

// Printed as UTF-8, each character outside printable ASCII as \uXXXX, so a
// case can read any value back unambiguously.
void PrintValue(const wchar_t* text, DWORD length) {
  for (DWORD i = 0; i < length; ++i) {
    const unsigned c = text[i];
    if (c >= 0x20 && c < 0x7f && c != '\\' && c != '\t') {
      std::putchar(static_cast<int>(c));
    } else {
      std::printf("\\u%04x", c);
    }
  }
}

// --- What Wine keeps about a process ---

using QuerySystemInformation = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);

QuerySystemInformation NtQuery() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return nullptr;
  return reinterpret_cast<QuerySystemInformation>(
      reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "NtQuerySystemInformation")));
}

struct HandleEntry {  // SYSTEM_HANDLE_ENTRY
  ULONG ownerPid;
  BYTE objectType;
  BYTE flags;
  USHORT value;
  void* object;
  ULONG access;
};

// Open handles of the process, from the server's list of all handles.
long HandleCount(DWORD pid) {
  const QuerySystemInformation query = NtQuery();
  if (query == nullptr) return -1;
  constexpr ULONG kSystemHandleInformation = 16;
  constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ULONG needed = 0;
    const LONG status =
        query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == kInfoLengthMismatch) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (status != 0) return -1;
    ULONG count = 0;
    std::memcpy(&count, buffer.data(), sizeof count);
    const auto* entries = reinterpret_cast<const HandleEntry*>(buffer.data() + sizeof(ULONG));
    long owned = 0;
    for (ULONG i = 0; i < count; ++i) {
      if (entries[i].ownerPid == pid) ++owned;
    }
    return owned;
  }
}

// Wine's GDI handle table: 65536 entries of 24 bytes in one private block of
// the process; an entry in use has a type, and its unique word's low five
// bits repeat that type. Bit 0x80 of the unique word marks stock objects.
struct GdiEntry {
  std::uint64_t object;
  std::uint32_t owner;
  std::uint16_t unique;
  std::uint8_t type;
  std::uint8_t flags;
  std::uint64_t user;
};
static_assert(sizeof(GdiEntry) == 24);
constexpr std::size_t kGdiEntries = 0x10000;
constexpr std::size_t kGdiTableSize = kGdiEntries * sizeof(GdiEntry);

struct GdiCount {
  long objects = -1;  // not stock
  long stock = -1;
  long byType[32] = {};
};

GdiCount CountGdi(HANDLE process) {
  GdiCount found;
  std::vector<GdiEntry> table(kGdiEntries);
  MEMORY_BASIC_INFORMATION region{};
  for (std::uintptr_t at = 0;
       VirtualQueryEx(process, reinterpret_cast<void*>(at), &region, sizeof region) != 0;) {
    const auto base = reinterpret_cast<std::uintptr_t>(region.BaseAddress);
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE &&
        region.RegionSize == kGdiTableSize) {
      SIZE_T read = 0;
      if (ReadProcessMemory(process, region.BaseAddress, table.data(), kGdiTableSize, &read) &&
          read == kGdiTableSize) {
        GdiCount count;
        count.objects = count.stock = 0;
        bool fits = true;
        for (const GdiEntry& entry : table) {
          if (entry.type == 0) continue;
          if ((entry.unique & 0x1f) != (entry.type & 0x1f) || entry.object == 0) {
            fits = false;
            break;
          }
          if (entry.unique & 0x80) {
            ++count.stock;
          } else {
            ++count.objects;
            ++count.byType[entry.type & 0x1f];
          }
        }
        if (fits && count.stock > 0) return count;
      }
    }
    const std::uintptr_t next = base + region.RegionSize;
    if (next <= at) break;
    at = next;
  }
  return found;
}

struct WindowCount {
  DWORD pid;
  long count;
};

BOOL CALLBACK CountChild(HWND window, LPARAM data) {
  auto* windows = reinterpret_cast<WindowCount*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == windows->pid) ++windows->count;
  return TRUE;
}

BOOL CALLBACK CountTopLevel(HWND window, LPARAM data) {
  CountChild(window, data);
  EnumChildWindows(window, CountChild, data);
  return TRUE;
}

// Windows of the process: top-level ones, hidden ones included, their
// children, and message-only windows.
long CountWindows(DWORD pid) {
  WindowCount windows{pid, 0};
  EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&windows));
  for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); window != nullptr;
       window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr)) {
    CountTopLevel(window, reinterpret_cast<LPARAM>(&windows));
  }
  return windows.count;
}

int Counts(const char* name) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 2;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  const std::wstring wanted = Wide(name);
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, wanted.c_str()) != 0) continue;
    const DWORD pid = entry.th32ProcessID;
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (process == nullptr) {
      std::printf("pid=%lu open-failed=%lu\n", pid, GetLastError());
      continue;
    }
    DWORD apiHandles = 0;
    if (!GetProcessHandleCount(process, &apiHandles)) apiHandles = 0;
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (!GetProcessMemoryInfo(process, &memory, sizeof memory)) memory = {};
    const GdiCount gdi = CountGdi(process);
    std::printf(
        "pid=%lu threads=%lu handles=%ld gdi=%ld gdi_stock=%ld windows=%ld "
        "api_gdi=%lu api_user=%lu api_handles=%lu working_set=%lu pagefile=%lu",
        pid, entry.cntThreads, HandleCount(pid), gdi.objects, gdi.stock, CountWindows(pid),
        GetGuiResources(process, GR_GDIOBJECTS), GetGuiResources(process, GR_USEROBJECTS),
        apiHandles, static_cast<unsigned long>(memory.WorkingSetSize),
        static_cast<unsigned long>(memory.PagefileUsage));
    for (int type = 0; type < 32; ++type) {
      if (gdi.byType[type] != 0) std::printf(" gdi_type_%d=%ld", type, gdi.byType[type]);
    }
    std::printf("\n");
    CloseHandle(process);
  }
  CloseHandle(snapshot);
  return 0;
}

// --- The profile functions ---

int Write(int argc, char** argv) {
  const std::wstring section = Wide(argv[2]);
  int failed = 0;
  for (int i = 3; i + 2 < argc; i += 3) {
    const std::wstring file = Wide(argv[i]);
    if (!WritePrivateProfileStringW(section.c_str(), L"Top", Wide(argv[i + 1]).c_str(),
                                    file.c_str()) ||
        !WritePrivateProfileStringW(section.c_str(), L"Left", Wide(argv[i + 2]).c_str(),
                                    file.c_str())) {
      std::printf("write failed for %s: %lu\n", argv[i], GetLastError());
      failed = 1;
    }
  }
  return failed;
}

int Read(int argc, char** argv) {
  const std::wstring section = Wide(argv[2]);
  std::vector<wchar_t> buffer(4096);
  for (int i = 3; i < argc; ++i) {
    const std::wstring file = Wide(argv[i]);
    const wchar_t* keys[] = {L"Top", L"Left"};
    for (const wchar_t* key : keys) {
      const DWORD length =
          GetPrivateProfileStringW(section.c_str(), key, L"", buffer.data(),
                                   static_cast<DWORD>(buffer.size()), file.c_str());
      PrintValue(buffer.data(), length);
      std::printf(key == keys[0] ? "\t" : "\n");
    }
  }
  return 0;
}

// As when another window uncovers it: the system asks the window to paint
// itself anew, and waits until it has.
int Repaint(const char* title) {
  HWND window = FindWindowW(nullptr, Wide(title).c_str());
  if (window == nullptr) {
    std::printf("no window titled %s\n", title);
    return 1;
  }
  if (!RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW)) {
    std::printf("RedrawWindow failed: %lu\n", GetLastError());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  int result = 2;
  if (command == "counts" && argc == 3) {
    result = Counts(argv[2]);
  } else if (command == "write" && argc >= 6 && (argc - 3) % 3 == 0) {
    result = Write(argc, argv);
  } else if (command == "read" && argc >= 4) {
    result = Read(argc, argv);
  } else if (command == "repaint" && argc == 3) {
    result = Repaint(argv[2]);
  } else {
    std::fprintf(stderr,
                 "usage: probe counts NAME | write SECTION FILE TOP LEFT... | "
                 "read SECTION FILE... | repaint TITLE\n");
  }
  std::fflush(stdout);
  return result;
}
