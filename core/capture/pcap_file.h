#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace kyr::capture {

// A packet capture file, pcap or pcapng, read packet by packet with libpcap.
// Times are microseconds since 1970 whatever precision the file stores.
class PcapFile {
  public:
    struct Packet {
        std::int64_t timeUs = 0;
        std::string_view bytes;        // what the capture holds, valid until the next Next()
        std::uint32_t wireLength = 0;  // the packet's length on the wire
    };
    enum class Step { Packet, End, Error };

    ~PcapFile();
    PcapFile(const PcapFile&) = delete;
    PcapFile& operator=(const PcapFile&) = delete;

    // Opens a file; on failure error says why (libpcap's own words).
    static std::unique_ptr<PcapFile> Open(const std::string& path, std::string& error);
    // Reads from an open stream (the fuzz target's memory file); takes it over.
    static std::unique_ptr<PcapFile> FromStream(std::FILE* stream, std::string& error);

    int Dlt() const;
    // libpcap's name and description of the link type, e.g. "EN10MB (Ethernet)".
    std::string DltText() const;

    // The next packet; Error with error set when the file is cut or broken
    // (the packets before it are good).
    Step Next(Packet& packet, std::string& error);

  private:
    struct Handle;
    explicit PcapFile(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

}  // namespace kyr::capture
