#pragma once

#include <QtGlobal>

namespace kyr::test {

// A loopback port on which nothing listens: one the system just handed out
// and took back, so a connection to it is refused.
quint16 RefusedPort();

}  // namespace kyr::test
