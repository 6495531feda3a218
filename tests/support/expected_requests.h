#pragma once

// The console's request texts, written out literally once, for every test that
// checks what the console writes: the builder tests of the core, the tests
// that drive the window against a loopback peer and the simulator's tests.
// Plain C++ so that the core's tests link it without Qt.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kyr::test {

// What the builder tests' clock shows, as a request writes it.
inline constexpr std::string_view kSampleTime = "Tue Mar 05 09:07:03 EDT 2024";

using Placeholders = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// `text` with each "{name}" of `values` replaced by its value. One pass: a
// value that itself holds "{...}" is written as it is.
std::string Filled(std::string_view text, Placeholders values);

// The nine header lines, the empty line and the body of a framed request.
std::string FramedRequest(std::string_view body, std::string_view hostAndPort);

struct ExpectedLogin {
    std::string user = "Admin";
    std::string password;  // as written in the body: escaped, or the mask
    std::string version = "5.0";
    std::string time{kSampleTime};
};
std::string LoginBody(const ExpectedLogin& login);

struct ExpectedLogout {
    std::string sid;
    std::string version = "5.0";
    std::string time{kSampleTime};
};
std::string LogoutBody(const ExpectedLogout& logout);

// One firmware dialect of the groom request: its protocol version and its
// action-defs and prog-groom start lines (without their line ends).
struct GroomDialectLines {
    std::string_view version;
    std::string_view actionDefsLine;
    std::string_view progGroomLine;
};
// By firmware selector index, 0 to 5.
extern const std::array<GroomDialectLines, 6> kExpectedGroomDialects;

struct ExpectedSession {
    std::string sid;
    std::string manager;
    std::string farmer;
};

struct ExpectedPath {
    std::string line;
    std::string mux;
    std::string program;
};

struct ExpectedGroom {
    std::string id = "G1002";  // G1003 for all-out
    std::size_t dialect = 5;
    std::optional<std::string> version;  // the dialect's own when not set
    std::string time{kSampleTime};
    ExpectedSession session;
    ExpectedPath output{"1/2o", "0008", "1"};
    ExpectedPath input{"1/2i", "000C", "102"};
    std::optional<ExpectedPath> mirror;
};
std::string GroomBody(const ExpectedGroom& groom);

struct ExpectedMuxUpdate {
    ExpectedSession session;
    std::string state = "active";  // or "standby"
    bool fullForm = false;
    std::string time{kSampleTime};
};
std::string MuxUpdateBody(const ExpectedMuxUpdate& update);

}  // namespace kyr::test
