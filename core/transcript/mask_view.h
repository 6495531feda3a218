#pragma once

#include <cstdint>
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
class MaskView {
  public:
    MaskView(int unitWidth, bool bigEndian, int alignment);

    // The byte at stream offset `at`; offsets come one after another.
    void Take(std::uint64_t at, unsigned char byte, MaskMarks& marks);
    // The bytes from stream offset `at` on; `noZeroByte` says that none of
    // them is 0, so a view of 2- or 4-byte units sees no character below
    // 0x80 in them and can step over most of them at once.
    void TakeAll(std::uint64_t at, std::string_view bytes, bool noZeroByte, MaskMarks& marks);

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
    std::string encoding_;  // a declared encoding name being read
    std::string secret_;    // the password value being read, as sent
    bool secretTooLong_ = false;
    std::vector<SentSecret> secrets_;
};

}  // namespace kyr
