/*
 * Walks the reply with one offset, checking the bytes left before each step, and lets MonitorList
 * settle the order; any mismatch gives up the whole list.
 */
#include "x11_monitors.h"

#include <X11/extensions/randrproto.h>

#include <cstring>

namespace x11 {

// The structs are filled by memcpy from the reply, so padding would misplace the offsets.
static_assert(sizeof(xRRGetMonitorsReply) == sz_xRRGetMonitorsReply);
static_assert(sizeof(xRRMonitorInfo) == sz_xRRMonitorInfo);

void MonitorList::Add(const Monitor& monitor, bool primary) {
  if (monitor.width <= 0 || monitor.height <= 0) return;
  // A primary of no size has already returned, so the next primary can still take the front.
  if (primary && !primaryFound_) {
    monitors_.insert(monitors_.begin(), monitor);
    primaryFound_ = true;
  } else {
    monitors_.push_back(monitor);
  }
}

std::optional<std::vector<Monitor>> ReadMonitors(const unsigned char* reply, std::size_t size) {
  if (reply == nullptr || size < sz_xRRGetMonitorsReply) return std::nullopt;
  xRRGetMonitorsReply head;
  std::memcpy(&head, reply, sizeof head);
  // Length counts 4-byte words after the header: one monitor with one output is 24 + 4 bytes, so
  // 7.
  if (size - sz_xRRGetMonitorsReply != std::uint64_t{head.length} * 4) return std::nullopt;
  MonitorList monitors;
  std::size_t at = sz_xRRGetMonitorsReply;
  std::uint64_t outputs = 0;
  for (std::uint32_t i = 0; i < head.nmonitors; ++i) {
    if (size - at < sz_xRRMonitorInfo) return std::nullopt;
    xRRMonitorInfo info;
    std::memcpy(&info, reply + at, sizeof info);
    at += sz_xRRMonitorInfo;
    // Its outputs follow it: what the program needs is only their count.
    if ((size - at) / 4 < info.noutput) return std::nullopt;
    at += std::size_t{info.noutput} * 4;
    outputs += info.noutput;
    monitors.Add({info.x, info.y, info.width, info.height}, info.primary != 0);
  }
  if (at != size || outputs != head.noutputs) return std::nullopt;
  return monitors.Take();
}

}  // namespace x11
