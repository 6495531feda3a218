#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kyr {

// A password value as it went out: its bytes, and the code units they are
// made of (1 for UTF-8 and the single-byte sets, 2 or 4 for UTF-16/32).
struct SentSecret {
    std::string bytes;
    int unitWidth = 1;
    bool bigEndian = false;
};

// The bytes of one stream that are not given out yet, and which of them are
// masked; shared by the views that read the stream.
struct MaskMarks {
    std::uint64_t start = 0;  // stream offset of bytes[0]
    std::string bytes;
    std::vector<bool> masked;

    // Replaces the byte at stream offset `at` (one that is still held).
    void Mask(std::uint64_t at, char with);
};

// Reads a stream as code units of one width, byte order and alignment, and
// masks what an XML reader would take for a password value in it: a quoted
// (or, not XML, unquoted) value of any attribute whose name ends in
// "password" in any case, with any blanks (space, TAB, CR, LF) around its
// '='. Reading every width, order and alignment at once, a masker needs no
// guess about the encoding: a view of the wrong one never sees the name.
// An XML declaration naming an encoding that cannot be read one unit at a
// time makes the view mask everything after it, up to the message's end.
//
// Outside a value only '=' and '?' make anything happen (a value begins after
// '=', the XML declaration's "<?xml" and "?>" hold a '?'), so a view steps
// from one of those signs to the next: the few units before a sign tell the
// name it follows, and the rest need not be read one by one.
class MaskView {
  public:
    // `unitByUnit` reads every unit with the state machine, the reference
    // the stepping from sign to sign is checked against.
    MaskView(int unitWidth, bool bigEndian, int alignment, bool unitByUnit = false);

    // The byte at stream offset `at`; offsets come one after another.
    void Take(std::uint64_t at, unsigned char byte, MaskMarks& marks);
    // The bytes from stream offset `at` on. `signs` are the offsets in them,
    // in order, of every '=' and '?' byte that may be a sign to this view;
    // a '=' left out is one that cannot follow a name that counts.
    // `noZeroByte` says that none of the bytes is 0: to a view of 2 or 4
    // bytes no unit in them is then a character below 0x100.
    void TakeAll(std::uint64_t at, std::string_view bytes, std::span<const std::uint32_t> signs,
                 bool noZeroByte, MaskMarks& marks);

    // True, with the offset, when the unit begun but not ended may still be
    // masked: bytes from there on must not be given out yet.
    bool HoldsFrom(std::uint64_t* from) const;

    // The stream's message ended here (the end of an HTTP head or body): an
    // open value stays masked, since a reader that saw the message end
    // elsewhere may still be inside it; everything else starts afresh.
    void Boundary(MaskMarks& marks);
    // The stream ends: a unit begun that may be masked is masked.
    void Finish(MaskMarks& marks);

    // Password values seen since the last call.
    std::vector<SentSecret> TakeSecrets();

  private:
    enum class State { Text, AfterName, AfterEquals, Value, Unquoted, EncodingValue, Opaque };

    // Whole units of these bytes: the first at stream offset `at`.
    struct Units {
        std::uint64_t at = 0;
        const unsigned char* data = nullptr;
        std::size_t count = 0;
        std::size_t firstByte = 0;  // where the first unit stands in the bytes given
    };

    void TakeUnits(const Units& run, std::span<const std::uint32_t> signs, MaskMarks& marks);
    std::uint32_t UnitAt(const Units& run, std::size_t k) const;
    std::size_t NextSign(const Units& run, std::span<const std::uint32_t> signs, std::size_t* next,
                         std::size_t from) const;
    bool EqualsMayCount(const Units& run, std::size_t from, std::size_t at) const;
    void CatchUp(const Units& run, std::size_t from, std::size_t to);
    void StepAt(const Units& run, std::size_t k, MaskMarks& marks);
    void StepUnit(MaskMarks& marks);
    // Outside any name: a name read on from here begins here, so the byte
    // before a '=' tells whether the name can be one that counts. (A name
    // is kept across a value's closing quote: `password='a'=b` masks b.)
    bool Quiet() const { return state_ == State::Text && tokenLength_ == 0; }
    bool Step(std::uint32_t c);
    bool TextStep(std::uint32_t c);
    bool AfterEqualsStep(std::uint32_t c);
    void NoteRecent(std::uint32_t c);
    bool CanMask() const;
    bool PasswordName() const;
    bool EncodingName() const;
    void MaskUnit(MaskMarks& marks, int bytes);
    void EndSecret();

    int width_;
    bool bigEndian_;
    int alignment_;
    bool unitByUnit_;
    State state_ = State::Text;
    std::uint32_t quote_ = 0;
    std::uint64_t unitStart_ = 0;
    int fill_ = 0;
    unsigned char unit_[4] = {};
    // The last 8 name characters in lower case, one byte each (a shift
    // register, since every byte of the stream passes here in every view).
    std::uint64_t token_ = 0;
    std::size_t tokenLength_ = 0;
    std::uint64_t recent_ = 0;  // the last five characters, to see "<?xml" and "?>"
    bool inDeclaration_ = false;
    int byUnitLeft_ = 0;    // units after a '?' still to read one by one
    std::string encoding_;  // a declared encoding name being read
    std::string secret_;    // the password value being read, as sent
    bool secretTooLong_ = false;
    std::vector<SentSecret> secrets_;
};

}  // namespace kyr
