#include "engine/render/driver_memory.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstring>

namespace engine {
namespace {
struct Range {
  unsigned long from, to;
};
// Enough for a library's code mappings; past that the rest are simply not remembered.
Range g_ranges[16];
int g_rangeCount = 0;
}  // namespace

long ReleaseLibraryCodePages(const char* nameFragment) {
  FILE* maps = std::fopen("/proc/self/smaps", "r");
  if (!maps) return 0;
  char line[512];
  unsigned long from = 0, to = 0;
  bool candidate = false;
  long released = 0, rss = 0, anon = 0;
  g_rangeCount = 0;
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long a = 0, b = 0;
    char perms[8] = {};
    int pathAt = 0;
    if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &a, &b, perms, &pathAt) >= 3 && pathAt > 0) {
      // Code mapped privately: with no page of it copied on write (checked below), every
      // resident page is the file's own and reads back the same.
      candidate = std::strcmp(perms, "r-xp") == 0 && std::strstr(line + pathAt, nameFragment) != nullptr;
      from = a;
      to = b;
      rss = anon = 0;
      continue;
    }
    if (!candidate) continue;
    std::sscanf(line, "Rss: %ld", &rss);
    std::sscanf(line, "Anonymous: %ld", &anon);
    // The last line of a mapping's entry. A mapping with copied-on-write pages is left alone.
    if (std::strncmp(line, "VmFlags:", 8) == 0) {
      if (anon == 0 && madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) == 0) {
        released += rss;
        if (g_rangeCount < 16) g_ranges[g_rangeCount++] = {from, to};
      }
      candidate = false;
    }
  }
  std::fclose(maps);
  return released;
}

void ReleaseLibraryCodePagesAgain() {
  for (int i = 0; i < g_rangeCount; ++i)
    madvise(reinterpret_cast<void*>(g_ranges[i].from), g_ranges[i].to - g_ranges[i].from, MADV_DONTNEED);
}

}  // namespace engine
