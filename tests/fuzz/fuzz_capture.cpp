// Packet captures: any bytes are read as a capture file (when they start as
// one) or as a stream of packets, and either way the import never crashes,
// never reads outside a packet, and gives records a transcript can hold:
// times that never go back, connection numbers from 1, no empty tx or rx.
//
// Input layout: a pcap or pcapng file as it is; otherwise the first byte
// picks the link type, and the rest is packets, each a 2-byte big-endian
// length and that many bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "capture/capture_import.h"
#include "capture/pcap_file.h"
#include "fuzz_support.h"

namespace {

constexpr kyr::capture::LinkType kLinks[] = {
    kyr::capture::LinkType::Null,     kyr::capture::LinkType::Ethernet,
    kyr::capture::LinkType::RawIp,    kyr::capture::LinkType::Loop,
    kyr::capture::LinkType::LinuxSll, kyr::capture::LinkType::LinuxSll2};

struct Checks {
    std::int64_t lastUs = 0;
    void operator()(const kyr::Record& r) {
        FUZZ_CHECK(r.tUs >= lastUs);
        lastUs = r.tUs;
        FUZZ_CHECK(r.conn >= 1);
        FUZZ_CHECK(r.dir == kyr::Direction::Event ? !r.event.empty() : !r.data.empty());
    }
};

kyr::capture::CaptureImport::BeginDevice Begin(std::vector<Checks>& checks) {
    return [&checks](const kyr::capture::Endpoint&, std::int64_t) {
        checks.emplace_back();
        const std::size_t i = checks.size() - 1;
        return [&checks, i](const kyr::Record& r) { checks[i](r); };
    };
}

void ReadFile(std::string_view data) {
    std::FILE* stream = fmemopen(const_cast<char*>(data.data()), data.size(), "rb");
    if (stream == nullptr) {
        return;
    }
    std::string error;
    const auto file = kyr::capture::PcapFile::FromStream(stream, error);
    if (!file) {
        return;
    }
    const auto link = kyr::capture::LinkTypeOfDlt(file->Dlt());
    if (!link) {
        return;
    }
    std::vector<Checks> checks;
    kyr::capture::CaptureImport import(*link, {}, Begin(checks));
    kyr::capture::PcapFile::Packet packet;
    while (file->Next(packet, error) == kyr::capture::PcapFile::Step::Packet) {
        import.Packet(packet.timeUs, packet.bytes);
    }
    import.Finish();
}

void ReadPackets(std::string_view data) {
    if (data.empty()) {
        return;
    }
    const auto link = kLinks[static_cast<unsigned char>(data[0]) % std::size(kLinks)];
    data.remove_prefix(1);
    std::vector<Checks> checks;
    kyr::capture::ImportOptions options;
    options.ports = {8080, 1};
    kyr::capture::CaptureImport import(link, options, Begin(checks));
    std::int64_t time = 0;
    while (data.size() >= 2) {
        const std::size_t length =
            (static_cast<unsigned char>(data[0]) << 8U) | static_cast<unsigned char>(data[1]);
        data.remove_prefix(2);
        const std::string packet(
            data.substr(0, length));  // its own buffer: ASan sees a read past it
        data.remove_prefix(std::min(length, data.size()));
        import.Packet(time += 1000, packet);
    }
    import.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    if (data.starts_with("\xd4\xc3\xb2\xa1") || data.starts_with("\x0a\x0d\x0d\x0a") ||
        data.starts_with("\x4d\x3c\xb2\xa1")) {
        ReadFile(data);
    } else {
        ReadPackets(data);
    }
    return 0;
}
