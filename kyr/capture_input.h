#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/capture_import.h"

namespace kyr::cli {

// What reading a capture gave: one transcript segment per device, each in a
// file of its own until they are joined.
struct CaptureSegment {
    capture::Endpoint device;
    std::string path;  // a temporary transcript file holding this segment
    std::uint64_t connections = 0;
    std::uint64_t records = 0;
};

struct CaptureReadResult {
    bool ok = false;
    QString error;    // when !ok: the whole message, with the packet number where there is one
    QString warning;  // a capture cut short: the packets before it were read
    QString linkName;
    std::vector<CaptureSegment> segments;
    capture::ImportStats stats;
};

// True when the file starts as a pcap or pcapng file does.
bool LooksLikeCapture(const QString& path);

// Reads a capture into per-device transcript files named after tempStem
// (tempStem.1, tempStem.2, ...); the caller joins or removes them.
CaptureReadResult ReadCapture(const QString& path, const capture::ImportOptions& options,
                              const QString& tempStem, const QString& tool);

}  // namespace kyr::cli
