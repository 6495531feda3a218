#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kyr::capture {

// The link layers a capture may start its packets with. The numbers are the
// capture file format's link types (LINKTYPE_*), which libpcap reports as
// DLT_* values of the same number for all of these but raw IP.
enum class LinkType {
    Null,       // BSD loopback: a 4-byte address family in the capturing host's order
    Ethernet,   // with any number of 802.1Q / 802.1ad VLAN tags
    RawIp,      // the packet starts with the IPv4 or IPv6 header
    Loop,       // OpenBSD loopback: a 4-byte address family, network order
    LinuxSll,   // Linux cooked capture v1 (tcpdump -i any before libpcap 1.10)
    LinuxSll2,  // Linux cooked capture v2 (tcpdump -i any)
};

// The link type of a libpcap DLT value, or nothing for one we do not read.
std::optional<LinkType> LinkTypeOfDlt(int dlt);
// "Ethernet", "Linux cooked v2", ... for messages.
std::string_view LinkTypeName(LinkType type);

// An endpoint, printed as a transcript names a device: "127.0.0.1:8080" or
// "[::1]:8080".
struct Endpoint {
    std::string address;  // numeric, IPv6 without brackets
    std::uint16_t port = 0;
    bool ipv6 = false;

    std::string Text() const;
    bool operator==(const Endpoint&) const = default;
    auto operator<=>(const Endpoint&) const = default;
};

// What a TCP segment in a captured packet says.
struct TcpSegment {
    Endpoint from;
    Endpoint to;
    std::uint32_t seq = 0;
    std::uint32_t ack = 0;
    bool syn = false;
    bool ackFlag = false;
    bool fin = false;
    bool rst = false;
    // The payload bytes the capture holds: never more than the IP header says
    // the segment carried (link padding dropped), and fewer when the capture
    // cut the packet at its snapshot length.
    std::string_view payload;
    // How many payload bytes the IP header promised beyond those captured.
    std::uint32_t cutBytes = 0;
};

enum class DecodeStatus {
    Tcp,        // a TCP segment (in `segment`)
    NotTcp,     // a well-formed packet of another kind (ARP, UDP, ICMP, ...)
    Fragment,   // an IP fragment: not reassembled, left out
    Malformed,  // a header that is cut or whose lengths do not add up
};

struct DecodedPacket {
    DecodeStatus status = DecodeStatus::Malformed;
    TcpSegment segment;
    std::string problem;  // for Malformed: what was wrong
};

// Decodes one captured packet. `bytes` are the captured bytes (caplen), and
// the views in the result point into them. Never reads outside `bytes`.
DecodedPacket DecodePacket(LinkType link, std::string_view bytes);

}  // namespace kyr::capture
