#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "transcript/mask_view.h"

namespace kyr {

struct MaskedMessage;

// Masks password values in one connection's outgoing bytes for the recorded
// copy, by a rule never weaker than the XML reader of a device:
// - any attribute whose name ends in "password" (any case), with blanks and
//   line ends around its '=', in double or single quotes (or none, which is
//   not XML but is masked too); the value is masked up to its closing quote,
//   character and entity references inside it included;
// - in every encoding a byte-order mark or the document's first bytes let an
//   XML reader choose: UTF-8, UTF-16 and UTF-32 in either byte order, with a
//   byte-order mark or without; each code unit of the value becomes '*' in
//   the same encoding, so every length (and Content-Length) stays true;
// - a body whose XML declaration or Content-Type charset names an encoding
//   that cannot be searched unit by unit (UTF-7, ISO-2022-*, SCSU, EBCDIC,
//   or any name not known here) is masked whole from there to its end;
// - a value whose closing quote does not come within its message is masked
//   on across the message's end (a reader that framed the message otherwise
//   may still be inside it), up to the quote that closes it or the end of
//   the stream.
// Every other byte is kept as it is, and no byte is added or dropped.
//
// The bytes may arrive cut anywhere, even inside a name or a UTF-16 unit.
// Feed returns the bytes that are safe to record now. Names and blanks are
// given out at once; inside a value nothing is held but the unit begun and
// not ended (at most 3 bytes), so a password value is never written in part,
// in clear, and a request that ends outside a value is given out whole.
class PasswordMasker {
  public:
    PasswordMasker();

    // The same masker reading every code unit through its state machine,
    // not stepping from sign to sign: what the fast reading is checked by.
    static PasswordMasker UnitByUnit();

    std::string Feed(std::string_view bytes);

    // What is still held back, masked, since it was a value's start; call
    // when the connection ends so the recorded copy keeps every byte.
    std::string Flush();

    std::size_t HeldBytes() const { return marks_.bytes.size(); }

    // The password values seen since the last call, as they were sent (for
    // finding them again where a device echoes them).
    std::vector<SentSecret> TakeSecrets();

  private:
    friend MaskedMessage MaskPasswordValues(std::string_view message);

    explicit PasswordMasker(bool unitByUnit);

    std::size_t TakeSegment(std::string_view bytes);
    void EndHead();
    void Boundary();
    std::string GiveOut(std::uint64_t upTo);

    std::vector<MaskView> views_;
    MaskMarks marks_;
    std::uint64_t at_ = 0;              // stream offset of the next byte
    std::vector<std::uint32_t> signs_;  // room for where a segment's '=' and '?' bytes are
    // Where HTTP messages end, so an encoding named for one body ends with it.
    std::string head_;
    bool inBody_ = false;
    bool bodyOpaque_ = false;
    bool framingLost_ = false;
    std::uint64_t bodyLeft_ = 0;
    std::vector<bool>* maskedOut_ = nullptr;  // when set, which given-out bytes were masked
};

// A whole message masked at once: the bytes, and the [begin, end) byte
// ranges that were masked (for a log that shows each as "***").
struct MaskedMessage {
    std::string bytes;
    std::vector<std::pair<std::size_t, std::size_t>> masked;
};
MaskedMessage MaskPasswordValues(std::string_view message);

}  // namespace kyr
