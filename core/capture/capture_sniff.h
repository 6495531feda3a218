#pragma once

#include <string>
#include <string_view>

namespace kyr::capture {

// True when the bytes start as a pcap file (either byte order, micro- or
// nanosecond times) or a pcapng file does: what decides that a file is a
// capture rather than a transcript, whatever its name.
bool StartsLikeCapture(std::string_view firstBytes);
// The same for a file's first bytes; false when it cannot be read.
bool LooksLikeCapture(const std::string& path);

// Why a capture of a link type the import cannot read is refused, after
// "FILE: " (dltText is PcapFile::DltText()).
std::string UnreadLinkTypeText(const std::string& dltText);

}  // namespace kyr::capture
