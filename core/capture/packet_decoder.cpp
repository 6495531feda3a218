#include "capture/packet_decoder.h"

#include <array>
#include <cstdio>

namespace kyr::capture {
namespace {

constexpr std::uint16_t kEtherIpv4 = 0x0800;
constexpr std::uint16_t kEtherIpv6 = 0x86DD;
constexpr std::uint16_t kEtherVlan = 0x8100;
constexpr std::uint16_t kEtherQinQ = 0x88A8;
constexpr std::uint16_t kEtherVlanOld = 0x9100;
constexpr std::uint8_t kProtoTcp = 6;
// A packet with more VLAN tags than this is taken as malformed: real stacks
// use one or two.
constexpr int kMaxVlanTags = 8;
constexpr int kMaxIpv6Extensions = 8;

std::uint16_t Be16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>((static_cast<unsigned char>(b[at]) << 8U) |
                                      static_cast<unsigned char>(b[at + 1]));
}

std::uint32_t Be32(std::string_view b, std::size_t at) {
    return (static_cast<std::uint32_t>(Be16(b, at)) << 16U) | Be16(b, at + 2);
}

DecodedPacket Malformed(std::string problem) {
    DecodedPacket p;
    p.status = DecodeStatus::Malformed;
    p.problem = std::move(problem);
    return p;
}

DecodedPacket Status(DecodeStatus status) {
    DecodedPacket p;
    p.status = status;
    return p;
}

// Dotted decimal, written by hand: every packet names its two addresses, and
// snprintf took more of an import than the reassembly did.
std::string Ipv4Text(std::string_view b) {
    std::string text;
    text.reserve(15);
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) {
            text += '.';
        }
        const unsigned v = static_cast<unsigned char>(b[i]);
        if (v >= 100) {
            text += static_cast<char>('0' + v / 100);
        }
        if (v >= 10) {
            text += static_cast<char>('0' + v / 10 % 10);
        }
        text += static_cast<char>('0' + v % 10);
    }
    return text;
}

// RFC 5952's short form: lowercase, no leading zeros, the longest run of two
// or more zero groups as "::".
std::string Ipv6Text(std::string_view b) {
    std::array<std::uint16_t, 8> groups{};
    for (std::size_t i = 0; i < 8; ++i) {
        groups[i] = Be16(b, 2 * i);
    }
    int bestAt = -1;
    int bestLen = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && groups[static_cast<std::size_t>(j)] == 0) {
            ++j;
        }
        if (j - i > bestLen) {
            bestAt = i;
            bestLen = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    std::string text;
    for (int i = 0; i < 8; ++i) {
        if (i == bestAt) {
            text += "::";
            i += bestLen - 1;
            continue;
        }
        if (!text.empty() && text.back() != ':') {
            text += ':';
        }
        char group[8];
        std::snprintf(group, sizeof group, "%x", groups[static_cast<std::size_t>(i)]);
        text += group;
    }
    return text;
}

// The TCP header and payload after an IP header. `promised` is the payload
// length the IP header gives (TCP header included); `bytes` what was captured
// of it.
DecodedPacket DecodeTcp(std::string_view bytes, std::size_t promised, Endpoint from, Endpoint to) {
    if (bytes.size() < 20 || promised < 20) {
        return Malformed("TCP header cut short");
    }
    const std::size_t headerLength = (static_cast<unsigned char>(bytes[12]) >> 4U) * 4U;
    if (headerLength < 20 || headerLength > promised || headerLength > bytes.size()) {
        return Malformed("TCP header length " + std::to_string(headerLength) + " does not fit");
    }
    DecodedPacket p;
    p.status = DecodeStatus::Tcp;
    TcpSegment& s = p.segment;
    s.from = std::move(from);
    s.to = std::move(to);
    s.from.port = Be16(bytes, 0);
    s.to.port = Be16(bytes, 2);
    s.seq = Be32(bytes, 4);
    s.ack = Be32(bytes, 8);
    const auto flags = static_cast<unsigned char>(bytes[13]);
    s.fin = (flags & 0x01U) != 0;
    s.syn = (flags & 0x02U) != 0;
    s.rst = (flags & 0x04U) != 0;
    s.ackFlag = (flags & 0x10U) != 0;
    const std::size_t payloadPromised = promised - headerLength;
    const std::size_t payloadCaptured = std::min(payloadPromised, bytes.size() - headerLength);
    s.payload = bytes.substr(headerLength, payloadCaptured);
    s.cutBytes = static_cast<std::uint32_t>(payloadPromised - payloadCaptured);
    return p;
}

DecodedPacket DecodeIpv4(std::string_view b) {
    if (b.size() < 20) {
        return Malformed("IPv4 header cut short");
    }
    const std::size_t headerLength = (static_cast<unsigned char>(b[0]) & 0x0FU) * 4U;
    const std::size_t total = Be16(b, 2);
    if (headerLength < 20 || headerLength > b.size() || total < headerLength) {
        return Malformed("IPv4 lengths do not add up (header " + std::to_string(headerLength) +
                         ", total " + std::to_string(total) + ")");
    }
    if (static_cast<unsigned char>(b[9]) != kProtoTcp) {
        return Status(DecodeStatus::NotTcp);
    }
    const std::uint16_t fragment = Be16(b, 6);
    if ((fragment & 0x2000U) != 0 || (fragment & 0x1FFFU) != 0) {
        return Status(DecodeStatus::Fragment);
    }
    Endpoint from{Ipv4Text(b.substr(12, 4)), 0, false};
    Endpoint to{Ipv4Text(b.substr(16, 4)), 0, false};
    return DecodeTcp(b.substr(headerLength), total - headerLength, std::move(from), std::move(to));
}

DecodedPacket DecodeIpv6(std::string_view b) {
    if (b.size() < 40) {
        return Malformed("IPv6 header cut short");
    }
    std::size_t promised = Be16(b, 4);
    auto next = static_cast<unsigned char>(b[6]);
    Endpoint from{Ipv6Text(b.substr(8, 16)), 0, true};
    Endpoint to{Ipv6Text(b.substr(24, 16)), 0, true};
    std::size_t at = 40;
    for (int i = 0; next != kProtoTcp; ++i) {
        if (next == 44) {
            return Status(DecodeStatus::Fragment);
        }
        // Hop-by-hop, routing and destination options: a length in 8-byte units.
        if ((next != 0 && next != 43 && next != 60) || i == kMaxIpv6Extensions) {
            return Status(DecodeStatus::NotTcp);
        }
        if (at + 8 > b.size()) {
            return Malformed("IPv6 extension header cut short");
        }
        const std::size_t length =
            (static_cast<std::size_t>(static_cast<unsigned char>(b[at + 1])) + 1) * 8;
        if (length > promised) {
            return Malformed("IPv6 extension header longer than the payload");
        }
        next = static_cast<unsigned char>(b[at]);
        at += length;
        promised -= length;
        if (at > b.size()) {
            return Malformed("IPv6 extension header cut short");
        }
    }
    return DecodeTcp(b.substr(at), promised, std::move(from), std::move(to));
}

DecodedPacket DecodeIp(std::string_view b) {
    if (b.empty()) {
        return Malformed("no IP header");
    }
    switch (static_cast<unsigned char>(b[0]) >> 4U) {
        case 4:
            return DecodeIpv4(b);
        case 6:
            return DecodeIpv6(b);
        default:
            return Status(DecodeStatus::NotTcp);
    }
}

DecodedPacket DecodeEtherType(std::uint16_t type, std::string_view rest) {
    switch (type) {
        case kEtherIpv4:
        case kEtherIpv6:
            return DecodeIp(rest);
        default:
            return Status(DecodeStatus::NotTcp);
    }
}

DecodedPacket DecodeEthernet(std::string_view b) {
    if (b.size() < 14) {
        return Malformed("Ethernet header cut short");
    }
    std::size_t at = 12;
    std::uint16_t type = Be16(b, at);
    for (int tags = 0; type == kEtherVlan || type == kEtherQinQ || type == kEtherVlanOld; ++tags) {
        if (tags == kMaxVlanTags || at + 6 > b.size()) {
            return Malformed("VLAN tags cut short");
        }
        at += 4;
        type = Be16(b, at);
    }
    return DecodeEtherType(type, b.substr(at + 2));
}

}  // namespace

std::optional<LinkType> LinkTypeOfDlt(int dlt) {
    switch (dlt) {
        case 0:
            return LinkType::Null;
        case 1:
            return LinkType::Ethernet;
        case 12:   // DLT_RAW on most systems
        case 14:   // DLT_RAW on OpenBSD
        case 101:  // LINKTYPE_RAW, as some libpcap builds report it
        case 228:  // IPv4 alone
        case 229:  // IPv6 alone
            return LinkType::RawIp;
        case 108:
            return LinkType::Loop;
        case 113:
            return LinkType::LinuxSll;
        case 276:
            return LinkType::LinuxSll2;
        default:
            return std::nullopt;
    }
}

std::string_view LinkTypeName(LinkType type) {
    switch (type) {
        case LinkType::Null:
            return "BSD loopback";
        case LinkType::Ethernet:
            return "Ethernet";
        case LinkType::RawIp:
            return "raw IP";
        case LinkType::Loop:
            return "OpenBSD loopback";
        case LinkType::LinuxSll:
            return "Linux cooked";
        case LinkType::LinuxSll2:
            return "Linux cooked v2";
    }
    return "unknown";
}

std::string Endpoint::Text() const {
    return (ipv6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

DecodedPacket DecodePacket(LinkType link, std::string_view bytes) {
    switch (link) {
        case LinkType::Null:
        case LinkType::Loop:
            // The family's number differs between systems (and its byte order
            // between captures); the IP header's version says the same.
            if (bytes.size() < 4) {
                return Malformed("loopback header cut short");
            }
            return DecodeIp(bytes.substr(4));
        case LinkType::Ethernet:
            return DecodeEthernet(bytes);
        case LinkType::RawIp:
            return DecodeIp(bytes);
        case LinkType::LinuxSll:
            if (bytes.size() < 16) {
                return Malformed("Linux cooked header cut short");
            }
            return DecodeEtherType(Be16(bytes, 14), bytes.substr(16));
        case LinkType::LinuxSll2:
            if (bytes.size() < 20) {
                return Malformed("Linux cooked v2 header cut short");
            }
            return DecodeEtherType(Be16(bytes, 0), bytes.substr(20));
    }
    return Malformed("unknown link type");
}

}  // namespace kyr::capture
