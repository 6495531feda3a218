#include "capture/pcap_file.h"

#include <pcap/pcap.h>

#include <algorithm>

namespace kyr::capture {

struct PcapFile::Handle {
    pcap_t* pcap = nullptr;
    ~Handle() {
        if (pcap != nullptr) {
            pcap_close(pcap);
        }
    }
};

namespace {

// A broken or hostile file may carry any 64-bit time; a transcript's times
// are ISO 8601 with four-digit years, so they are kept within 1970..9999.
std::int64_t TimeUs(std::int64_t seconds, std::int64_t micros) {
    constexpr std::int64_t kLastSecond = 253'402'300'799;  // 9999-12-31T23:59:59Z
    if (seconds < 0) {
        return 0;
    }
    if (seconds > kLastSecond) {
        return kLastSecond * 1'000'000;
    }
    return seconds * 1'000'000 + std::clamp<std::int64_t>(micros, 0, 999'999);
}

}  // namespace

PcapFile::PcapFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
PcapFile::~PcapFile() = default;

std::unique_ptr<PcapFile> PcapFile::Open(const std::string& path, std::string& error) {
    char message[PCAP_ERRBUF_SIZE] = {};
    auto handle = std::make_unique<Handle>();
    handle->pcap =
        pcap_open_offline_with_tstamp_precision(path.c_str(), PCAP_TSTAMP_PRECISION_MICRO, message);
    if (handle->pcap == nullptr) {
        error = message;
        return nullptr;
    }
    return std::unique_ptr<PcapFile>(new PcapFile(std::move(handle)));
}

std::unique_ptr<PcapFile> PcapFile::FromStream(std::FILE* stream, std::string& error) {
    char message[PCAP_ERRBUF_SIZE] = {};
    auto handle = std::make_unique<Handle>();
    handle->pcap =
        pcap_fopen_offline_with_tstamp_precision(stream, PCAP_TSTAMP_PRECISION_MICRO, message);
    if (handle->pcap == nullptr) {
        std::fclose(stream);
        error = message;
        return nullptr;
    }
    return std::unique_ptr<PcapFile>(new PcapFile(std::move(handle)));
}

int PcapFile::Dlt() const {
    return pcap_datalink(handle_->pcap);
}

std::string PcapFile::DltText() const {
    const int dlt = Dlt();
    const char* name = pcap_datalink_val_to_name(dlt);
    const char* description = pcap_datalink_val_to_description(dlt);
    std::string text = name != nullptr ? name : std::to_string(dlt);
    if (description != nullptr) {
        text += std::string(" (") + description + ")";
    }
    return text;
}

PcapFile::Step PcapFile::Next(Packet& packet, std::string& error) {
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    switch (pcap_next_ex(handle_->pcap, &header, &data)) {
        case 1:
            packet.timeUs = TimeUs(header->ts.tv_sec, header->ts.tv_usec);
            packet.bytes = std::string_view(reinterpret_cast<const char*>(data), header->caplen);
            packet.wireLength = header->len;
            return Step::Packet;
        case PCAP_ERROR_BREAK:
            return Step::End;
        default:
            error = pcap_geterr(handle_->pcap);
            return Step::Error;
    }
}

}  // namespace kyr::capture
