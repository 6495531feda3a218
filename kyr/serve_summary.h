#pragma once

#include <QStringList>

#include "kyr/recorded_device.h"
#include "kyr/serve_tally.h"

namespace kyr::cli {

// kyr serve's last lines: what was played, what the transcript lacked (each
// request named), and which recorded exchanges no client asked for.
QStringList SummaryLines(const ServeTally& tally, const RecordedDevice& device);

}  // namespace kyr::cli
