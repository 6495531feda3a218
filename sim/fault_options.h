#pragma once

#include <QtGlobal>

#include "sim/firmware_quirks.h"

namespace kyr::sim {

// Ways to make the simulated device misbehave on purpose, so the console's
// handling of awkward answers can be tried and rehearsed.
struct FaultOptions {
    int splitPieces = 1;    // write every answer in this many pieces
    int splitDelayMs = 20;  // pause between two pieces
    bool pair = false;      // write every answer twice in one write
    int delayMs = 0;        // pause before every answer
    bool silentGroom = false;
    int closeAfter = 0;     // close the connection after this many answers; 0 never
    bool badBytes = false;  // put bytes that are not UTF-8, and NULs, into every body
    qint64 bodyBytes = 0;   // pad every XML body to this many bytes; 0 no padding
    QuirkOptions quirks;    // firmware faults in what the answers say
    // More firmware faults: the redundant input spliced onto the output
    // spliced before, and no answer to a request that came in more reads.
    bool redundancyOnWrongOutput = false;
    int loseAnswerAfterPieces = 0;  // 0 never
};

}  // namespace kyr::sim
