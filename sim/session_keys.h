#pragma once

#include <QString>

namespace kyr::sim {

// The console takes its session values from the first "session sid=" and
// "manager-id=" anywhere in an arrival. Text that the simulator echoes (a
// request id, a parser message) goes through this first, so those keys appear
// only where a login answer puts them on purpose.
QString withoutSessionKeys(QString text);

}  // namespace kyr::sim
