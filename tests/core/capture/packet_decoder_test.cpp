#include "capture/packet_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "packet_builder.h"

namespace kyr::capture {
namespace {

using test::Ipv4Tcp;

std::string Ethernet(const std::string& ip, int vlanTags = 0) {
    std::string frame(12, '\0');
    for (int i = 0; i < vlanTags; ++i) {
        frame += std::string("\x81\x00\x00\x2a", 4);
    }
    return frame + std::string("\x08\x00", 2) + ip;
}

TEST(PacketDecoderTest, TheLinkTypesAllGiveTheSameSegment) {
    Ipv4Tcp p;
    p.seq = 7;
    p.flags = 0x18;
    p.payload = "POST /xmlrq";
    const std::string ip = p.Bytes();
    const std::string sll = std::string(14, '\0') + std::string("\x08\x00", 2) + ip;
    const std::string sll2 = std::string("\x08\x00", 2) + std::string(18, '\0') + ip;
    const std::string null = std::string("\x02\x00\x00\x00", 4) + ip;
    const struct {
        LinkType link;
        std::string bytes;
    } cases[] = {{LinkType::RawIp, ip},
                 {LinkType::Ethernet, Ethernet(ip)},
                 {LinkType::Ethernet, Ethernet(ip, 2)},
                 {LinkType::LinuxSll, sll},
                 {LinkType::LinuxSll2, sll2},
                 {LinkType::Null, null},
                 {LinkType::Loop, null}};
    for (const auto& c : cases) {
        const DecodedPacket d = DecodePacket(c.link, c.bytes);
        ASSERT_EQ(d.status, DecodeStatus::Tcp) << LinkTypeName(c.link) << ": " << d.problem;
        EXPECT_EQ(d.segment.from.Text(), "127.0.0.1:40000");
        EXPECT_EQ(d.segment.to.Text(), "127.0.0.1:8080");
        EXPECT_EQ(d.segment.seq, 7u);
        EXPECT_EQ(d.segment.payload, "POST /xmlrq");
        EXPECT_EQ(d.segment.cutBytes, 0u);
    }
}

TEST(PacketDecoderTest, Ipv4AddressesAreDottedDecimalWithoutLeadingZeros) {
    const struct {
        std::uint8_t address[4];
        const char* text;
    } cases[] = {{{127, 0, 0, 1}, "127.0.0.1:40000"},
                 {{127, 9, 10, 99}, "127.9.10.99:40000"},
                 {{127, 100, 200, 255}, "127.100.200.255:40000"}};
    for (const auto& c : cases) {
        Ipv4Tcp p;
        std::copy(std::begin(c.address), std::end(c.address), std::begin(p.src));
        const DecodedPacket d = DecodePacket(LinkType::RawIp, p.Bytes());
        ASSERT_EQ(d.status, DecodeStatus::Tcp);
        EXPECT_EQ(d.segment.from.Text(), c.text);
    }
}

TEST(PacketDecoderTest, EthernetPaddingIsNotPayload) {
    Ipv4Tcp p;  // a bare ACK: 40 bytes of IP, padded to the 46 an Ethernet frame needs
    const DecodedPacket d =
        DecodePacket(LinkType::Ethernet, Ethernet(p.Bytes() + std::string(6, '\0')));
    ASSERT_EQ(d.status, DecodeStatus::Tcp);
    EXPECT_TRUE(d.segment.payload.empty());
    EXPECT_EQ(d.segment.cutBytes, 0u);
}

TEST(PacketDecoderTest, ASnapshotCutCountsTheMissingBytes) {
    Ipv4Tcp p;
    p.payload = std::string(100, 'x');
    const std::string whole = p.Bytes();
    const DecodedPacket d = DecodePacket(LinkType::RawIp, whole.substr(0, whole.size() - 30));
    ASSERT_EQ(d.status, DecodeStatus::Tcp);
    EXPECT_EQ(d.segment.payload.size(), 70u);
    EXPECT_EQ(d.segment.cutBytes, 30u);
}

TEST(PacketDecoderTest, IPv6AddressesAreWrittenShort) {
    std::string ip6;
    ip6 += std::string("\x60\x00\x00\x00", 4);
    Ipv4Tcp p;
    const std::string tcp = p.Bytes().substr(20);
    Ipv4Tcp::Put16(ip6, static_cast<std::uint16_t>(tcp.size()));
    ip6 += static_cast<char>(6);
    ip6 += static_cast<char>(64);
    ip6 += std::string("\x00\x01\x00\x00\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x03", 16);
    ip6 += std::string(15, '\0') + '\x01';
    const DecodedPacket d = DecodePacket(LinkType::RawIp, ip6 + tcp);
    ASSERT_EQ(d.status, DecodeStatus::Tcp) << d.problem;
    EXPECT_EQ(d.segment.from.Text(), "[1:0:0:2::3]:40000");
    EXPECT_EQ(d.segment.to.Text(), "[::1]:8080");
}

TEST(PacketDecoderTest, BrokenAndForeignPacketsAreToldApart) {
    Ipv4Tcp p;
    p.payload = "abc";
    const std::string ok = p.Bytes();
    std::string badTotal = ok;
    badTotal[2] = 0;
    badTotal[3] = 10;  // total length shorter than the header
    std::string badOffset = ok;
    badOffset[20 + 12] = static_cast<char>(15 << 4);  // a TCP header longer than the packet
    std::string udp = ok;
    udp[9] = 17;
    std::string fragment = ok;
    fragment[6] = 0x20;  // more fragments follow
    const struct {
        const char* what;
        LinkType link;
        std::string bytes;
        DecodeStatus status;
    } cases[] = {
        {"IP total length too small", LinkType::RawIp, badTotal, DecodeStatus::Malformed},
        {"TCP header length past the end", LinkType::RawIp, badOffset, DecodeStatus::Malformed},
        {"IP header cut", LinkType::RawIp, ok.substr(0, 12), DecodeStatus::Malformed},
        {"TCP header cut", LinkType::RawIp, ok.substr(0, 30), DecodeStatus::Malformed},
        {"nothing at all", LinkType::RawIp, "", DecodeStatus::Malformed},
        {"Ethernet header cut", LinkType::Ethernet, std::string(10, '\0'), DecodeStatus::Malformed},
        {"VLAN tags without end", LinkType::Ethernet, Ethernet(ok, 12), DecodeStatus::Malformed},
        {"a VLAN tag cut", LinkType::Ethernet,
         std::string(12, '\0') + std::string("\x81\x00\x00", 3), DecodeStatus::Malformed},
        {"Linux cooked header cut", LinkType::LinuxSll2, std::string(19, '\0'),
         DecodeStatus::Malformed},
        {"UDP", LinkType::RawIp, udp, DecodeStatus::NotTcp},
        {"ARP", LinkType::Ethernet,
         std::string(12, '\0') + std::string("\x08\x06", 2) + std::string(28, '\0'),
         DecodeStatus::NotTcp},
        {"a fragment", LinkType::RawIp, fragment, DecodeStatus::Fragment},
    };
    for (const auto& c : cases) {
        const DecodedPacket d = DecodePacket(c.link, c.bytes);
        EXPECT_EQ(d.status, c.status) << c.what;
        if (c.status == DecodeStatus::Malformed) {
            EXPECT_FALSE(d.problem.empty()) << c.what;
        }
    }
}

TEST(PacketDecoderTest, LinkTypesByTheirNumbers) {
    EXPECT_EQ(LinkTypeOfDlt(1), LinkType::Ethernet);
    EXPECT_EQ(LinkTypeOfDlt(113), LinkType::LinuxSll);
    EXPECT_EQ(LinkTypeOfDlt(276), LinkType::LinuxSll2);
    EXPECT_EQ(LinkTypeOfDlt(0), LinkType::Null);
    EXPECT_EQ(LinkTypeOfDlt(12), LinkType::RawIp);
    EXPECT_EQ(LinkTypeOfDlt(105), std::nullopt);  // 802.11
}

}  // namespace
}  // namespace kyr::capture
