#pragma once

#include <QtGlobal>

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

    // Faults of the device's own logic, each one a real firmware could have
    // and a hand-written plan is unlikely to meet.
    int forgetSessionAfter = 0;      // a session ends, untold, after this many grooms; 0 never
    bool staleMuxId = false;         // a mux answer echoes the previous request's id
    bool logoutKeptInSweep = false;  // a logout right after a groom leaves the session open
    bool redundancyOnWrongOutput =
        false;                      // the redundant input goes onto the output spliced before
    int loseAnswerAfterPieces = 0;  // no answer to a request that came in more reads; 0 never
};

}  // namespace kyr::sim
