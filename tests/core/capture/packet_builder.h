#pragma once

#include <cstdint>
#include <string>

namespace kyr::capture::test {

// A TCP segment in an IPv4 packet, written out byte by byte (raw IP link).
struct Ipv4Tcp {
    std::uint8_t src[4] = {127, 0, 0, 1};
    std::uint8_t dst[4] = {127, 0, 0, 1};
    std::uint16_t sport = 40000;
    std::uint16_t dport = 8080;
    std::uint32_t seq = 0;
    std::uint32_t ack = 0;
    std::uint8_t flags = 0x10;  // ACK
    std::string payload;

    std::string Bytes() const {
        std::string tcp;
        Put16(tcp, sport);
        Put16(tcp, dport);
        Put32(tcp, seq);
        Put32(tcp, ack);
        tcp += static_cast<char>(5 << 4);
        tcp += static_cast<char>(flags);
        Put16(tcp, 65535);
        Put16(tcp, 0);
        Put16(tcp, 0);
        std::string ip;
        ip += static_cast<char>(0x45);
        ip += '\0';
        Put16(ip, static_cast<std::uint16_t>(20 + tcp.size() + payload.size()));
        Put16(ip, 0);
        Put16(ip, 0x4000);
        ip += static_cast<char>(64);
        ip += static_cast<char>(6);
        Put16(ip, 0);
        ip.append(reinterpret_cast<const char*>(src), 4);
        ip.append(reinterpret_cast<const char*>(dst), 4);
        return ip + tcp + payload;
    }

    static void Put16(std::string& s, std::uint16_t v) {
        s += static_cast<char>(v >> 8U);
        s += static_cast<char>(v & 0xFFU);
    }
    static void Put32(std::string& s, std::uint32_t v) {
        Put16(s, static_cast<std::uint16_t>(v >> 16U));
        Put16(s, static_cast<std::uint16_t>(v & 0xFFFFU));
    }
};

inline constexpr std::uint8_t kSyn = 0x02;
inline constexpr std::uint8_t kFin = 0x01;
inline constexpr std::uint8_t kRst = 0x04;
inline constexpr std::uint8_t kAck = 0x10;

}  // namespace kyr::capture::test
