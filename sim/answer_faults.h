#pragma once

#include <QByteArray>
#include <QList>

#include "sim/answer_xml.h"
#include "sim/fault_options.h"

namespace kyr::sim {

// Bytes that are not UTF-8 (a lone continuation byte, an overlong form, a
// surrogate, 0xFF and 0xFE) and NULs, as --bad-bytes puts them into a body.
QByteArray badBytes();

// The body as it goes out: bad bytes and padding, when asked for, go right
// after the response start tag, so "response id=" and its value come first
// and stay readable. Padding is an XML comment (or spaces, when too short for
// one) that brings the body to exactly `faults.bodyBytes`; a body already that
// long stays as it is.
QByteArray shapedBody(const AnswerXml& answer, const FaultOptions& faults);

// Every answer twice, back to back, when --pair is on: the console sees two
// answers in one arrival without either of them being held back, so a splice
// sweep, which waits for each answer, keeps going.
QByteArray pairedUp(const QByteArray& answer, bool pair);

// The answer in `pieces` nearly equal pieces (fewer when it is shorter).
QList<QByteArray> splitIntoPieces(const QByteArray& answer, int pieces);

}  // namespace kyr::sim
