#include "transcript/mask_view.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "transcript/xml_encoding_names.h"

namespace kyr {
namespace {

// A value longer than this is masked but not kept for finding it in answers.
constexpr std::size_t kLongestKeptSecret = 1024;

// Text as a shift register of its bytes, the last one lowest.
constexpr std::uint64_t Packed(std::string_view text) {
    std::uint64_t packed = 0;
    for (const char c : text) {
        packed = (packed << 8) | static_cast<unsigned char>(c);
    }
    return packed;
}

constexpr std::uint64_t kPassword = Packed("password");
constexpr std::uint64_t kEncoding = Packed("encoding");
constexpr std::uint64_t kXmlStart = Packed("<?xml");
constexpr std::uint64_t kDeclarationEnd = Packed("?>");
constexpr std::uint64_t kFiveBytes = 0xFF'FFFF'FFFFULL;

// Eight bytes as a load from memory holds them; ORed with 0x20 in each
// byte an ASCII letter is in lower case, and only 'P' and 'p' become 'p'
// (and so for each letter).
constexpr std::uint64_t InMemory(std::string_view eight) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const std::size_t shift = std::endian::native == std::endian::little ? 8 * i : 8 * (7 - i);
        v |= std::uint64_t{static_cast<unsigned char>(eight[i])} << shift;
    }
    return v;
}
constexpr std::uint64_t kPasswordInMemory = InMemory("password");
constexpr std::uint64_t kEncodingInMemory = InMemory("encoding");
constexpr std::uint64_t kLowerCaseBits = 0x2020'2020'2020'2020ULL;

bool IsBlank(std::uint32_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameChar(std::uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == ':';
}

char Lower(std::uint32_t c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// '*' as one unit of the view's encoding, byte by byte.
char StarByte(int width, bool bigEndian, int index) {
    const int starAt = bigEndian ? width - 1 : 0;
    return index == starAt ? '*' : '\0';
}

}  // namespace

void MaskMarks::Mask(std::uint64_t at, char with) {
    const auto i = static_cast<std::size_t>(at - start);
    // A byte masked by one view stays masked; '*' wins over a 0 byte of a wider unit.
    if (!masked[i] || with == '*') {
        bytes[i] = with;
    }
    masked[i] = true;
}

MaskView::MaskView(int unitWidth, bool bigEndian, int alignment, bool unitByUnit)
    : width_(unitWidth), bigEndian_(bigEndian), alignment_(alignment), unitByUnit_(unitByUnit) {}

void MaskView::Take(std::uint64_t at, unsigned char byte, MaskMarks& marks) {
    if (at < static_cast<std::uint64_t>(alignment_)) {
        return;
    }
    if (fill_ == 0) {
        unitStart_ = at;
    }
    unit_[fill_++] = byte;
    if (fill_ == width_) {
        StepUnit(marks);
    }
}

// Reads the whole unit in unit_ that begins at unitStart_.
void MaskView::StepUnit(MaskMarks& marks) {
    std::uint32_t c = 0;
    for (int i = 0; i < width_; ++i) {
        const int from = bigEndian_ ? i : width_ - 1 - i;
        c = (c << 8) | unit_[from];
    }
    // "xml" or '>' after a '?' is read unit by unit: they end "<?xml" and "?>".
    byUnitLeft_ = c == '?' ? 3 : byUnitLeft_ - (byUnitLeft_ > 0 ? 1 : 0);
    const bool wasValue = state_ == State::Value || state_ == State::Unquoted;
    if (Step(c)) {
        MaskUnit(marks, width_);
        const bool inValue = state_ == State::Value || state_ == State::Unquoted;
        if ((wasValue || inValue) && state_ != State::Opaque) {
            secret_.append(reinterpret_cast<const char*>(unit_), static_cast<std::size_t>(width_));
            secretTooLong_ = secretTooLong_ || secret_.size() > kLongestKeptSecret;
        }
    }
    fill_ = 0;
}

// Inlined: called for every unit the views look at.
[[gnu::always_inline]] inline std::uint32_t MaskView::UnitAt(const Units& run,
                                                             std::size_t k) const {
    const unsigned char* p = run.data + k * static_cast<std::size_t>(width_);
    switch (width_) {
        case 1:
            return p[0];
        case 2:
            return bigEndian_ ? (std::uint32_t{p[0]} << 8 | p[1])
                              : (std::uint32_t{p[1]} << 8 | p[0]);
        default:
            return bigEndian_ ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                                 std::uint32_t{p[2]} << 8 | p[3])
                              : (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 |
                                 std::uint32_t{p[1]} << 8 | p[0]);
    }
}

void MaskView::TakeAll(std::uint64_t at, std::string_view bytes,
                       std::span<const std::uint32_t> signs, bool noZeroByte, MaskMarks& marks) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    // A unit begun before these bytes ends first (or the view's first unit begins).
    while (i < bytes.size() && (fill_ != 0 || at + i < static_cast<std::uint64_t>(alignment_))) {
        Take(at + i, data[i], marks);
        ++i;
    }
    const auto width = static_cast<std::size_t>(width_);
    const Units run{at + i, data + i, (bytes.size() - i) / width, i};
    if (unitByUnit_) {
        for (std::size_t k = 0; k < run.count; ++k) {
            StepAt(run, k, marks);
        }
    } else if (width > 1 && noZeroByte && Quiet() && byUnitLeft_ == 0) {
        // Each unit is then a mark that leaves the view outside any name, and
        // the last characters noted are no ASCII.
        recent_ = run.count >= 5 ? 0 : (recent_ << (8 * run.count)) & kFiveBytes;
    } else {
        TakeUnits(run, signs, marks);
    }
    for (i += run.count * width; i < bytes.size(); ++i) {
        Take(at + i, data[i], marks);
    }
}

// Steps from sign to sign while the view is outside a value, and reads unit
// by unit from a sign that counts until it is outside again. Where the
// stepping begins the view's state is its real one; between signs it is
// brought up to date only when needed (see CatchUp).
void MaskView::TakeUnits(const Units& run, std::span<const std::uint32_t> signs, MaskMarks& marks) {
    std::size_t k = 0;
    std::size_t from = 0;  // the state is real at this unit, when stepping
    bool stepping = false;
    std::size_t next = 0;  // the next sign to look at
    while (k < run.count) {
        if (!stepping) {
            if (byUnitLeft_ == 0 && Quiet()) {
                stepping = true;
                from = k;
                continue;
            }
            StepAt(run, k, marks);
            ++k;
            continue;
        }
        const std::size_t sign = NextSign(run, signs, &next, k);
        if (sign == run.count) {
            break;
        }
        if (UnitAt(run, sign) == '=' && !EqualsMayCount(run, from, sign)) {
            k = sign + 1;
            continue;
        }
        CatchUp(run, from, sign);
        StepAt(run, sign, marks);
        stepping = false;
        k = sign + 1;
    }
    if (stepping) {
        CatchUp(run, from, run.count);
    }
}

// The first unit from `from` on that is '=' or '?' (run.count when none),
// from the sign bytes at *next on; *next moves past the signs before it.
std::size_t MaskView::NextSign(const Units& run, std::span<const std::uint32_t> signs,
                               std::size_t* next, std::size_t from) const {
    if (width_ == 1) {
        // Every sign byte is a sign unit.
        for (; *next < signs.size(); ++*next) {
            const std::size_t k = signs[*next] - run.firstByte;
            if (k >= from) {
                return std::min(k, run.count);
            }
        }
        return run.count;
    }
    const auto width = static_cast<std::size_t>(width_);
    // Where a sign's byte stands in its unit: the low byte.
    const std::size_t low = run.firstByte + (bigEndian_ ? width - 1 : 0);
    for (; *next < signs.size(); ++*next) {
        const std::size_t byte = signs[*next];
        if (byte < low || (byte - low) % width != 0) {
            continue;
        }
        const std::size_t k = (byte - low) / width;
        if (k >= run.count) {
            break;
        }
        if (k >= from && UnitAt(run, k) == run.data[k * width + (low - run.firstByte)]) {
            return k;
        }
    }
    return run.count;
}

// Whether the '=' at unit `at` may begin a value that is masked or the
// declaration's encoding: it follows (blanks between) a name ending in
// "password", or the name "encoding" inside "<?xml". True too when the name
// may begin before `from`, where the units are not at hand.
bool MaskView::EqualsMayCount(const Units& run, std::size_t from, std::size_t at) const {
    std::size_t j = at;
    while (j > from && IsBlank(UnitAt(run, j - 1))) {
        --j;
    }
    if (width_ == 1 && j >= from + 8) {
        // Most names are not the two: their last 8 bytes, in lower case, tell.
        std::uint64_t last8 = 0;
        std::memcpy(&last8, run.data + j - 8, sizeof last8);
        last8 |= kLowerCaseBits;
        if (last8 != kPasswordInMemory && last8 != kEncodingInMemory) {
            return false;
        }
    }
    std::uint64_t token = 0;
    std::size_t length = 0;
    while (j > from && length < 9) {
        const std::uint32_t c = UnitAt(run, j - 1);
        if (!IsNameChar(c)) {
            break;
        }
        if (length < 8) {
            token |= std::uint64_t{static_cast<unsigned char>(Lower(c))} << (8 * length);
        }
        ++length;
        --j;
    }
    if (j == from && length < 9) {
        return true;
    }
    return (length >= 8 && token == kPassword) ||
           (length == 8 && token == kEncoding && inDeclaration_);
}

// Brings the state, real at unit `from`, up to unit `to` over units that
// hold no '?' and no '=' that counts, so no unit among them is masked. Only
// the blanks and the name (its last 9 characters) before `to` and the unit
// before them decide it: whatever the state before that unit, it leaves the
// view outside a name (a blank, a quote or any other mark) or inside a name
// longer than 8, where only the last 8 characters are kept.
void MaskView::CatchUp(const Units& run, std::size_t from, std::size_t to) {
    std::size_t j = to;
    while (j > from && IsBlank(UnitAt(run, j - 1))) {
        --j;
    }
    for (std::size_t names = 0; j > from && names < 9 && IsNameChar(UnitAt(run, j - 1)); ++names) {
        --j;
    }
    if (j > from) {
        --j;
        state_ = State::Text;
        token_ = 0;
        tokenLength_ = 0;
        recent_ = 0;
    }
    for (; j < to; ++j) {
        Step(UnitAt(run, j));
    }
}

void MaskView::StepAt(const Units& run, std::size_t k, MaskMarks& marks) {
    const auto width = static_cast<std::size_t>(width_);
    unitStart_ = run.at + k * width;
    for (std::size_t b = 0; b < width && b < sizeof unit_; ++b) {
        unit_[b] = run.data[k * width + b];
    }
    fill_ = width_;
    StepUnit(marks);
}

void MaskView::MaskUnit(MaskMarks& marks, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        marks.Mask(unitStart_ + static_cast<std::uint64_t>(i), StarByte(width_, bigEndian_, i));
    }
}

bool MaskView::CanMask() const {
    return state_ == State::Value || state_ == State::Unquoted || state_ == State::Opaque ||
           (state_ == State::AfterEquals && PasswordName());
}

bool MaskView::HoldsFrom(std::uint64_t* from) const {
    if (fill_ == 0 || !CanMask()) {
        return false;
    }
    *from = unitStart_;
    return true;
}

bool MaskView::PasswordName() const {
    return tokenLength_ >= 8 && token_ == kPassword;
}

bool MaskView::EncodingName() const {
    return tokenLength_ == 8 && token_ == kEncoding;
}

void MaskView::NoteRecent(std::uint32_t c) {
    recent_ = ((recent_ << 8) | (c < 0x80 ? c : 0)) & kFiveBytes;
    if (recent_ == kXmlStart) {
        inDeclaration_ = true;
    } else if ((recent_ & 0xFFFF) == kDeclarationEnd) {
        inDeclaration_ = false;
    }
}

// True when the unit is masked.
bool MaskView::Step(std::uint32_t c) {
    switch (state_) {
        case State::Opaque:
            return true;
        case State::Value:
            if (c == quote_) {
                EndSecret();
                state_ = State::Text;
                return false;
            }
            return true;
        case State::Unquoted:
            if (IsBlank(c) || c == '>' || c == '<') {
                EndSecret();
                state_ = State::Text;
                return TextStep(c);
            }
            return true;
        case State::EncodingValue:
            if (c == quote_) {
                state_ = IsUnitSearchableEncoding(encoding_) ? State::Text : State::Opaque;
                return false;
            }
            if (encoding_.size() < 64) {
                encoding_ += c < 0x80 ? static_cast<char>(c) : '?';
            }
            return false;
        case State::AfterEquals:
            return AfterEqualsStep(c);
        case State::AfterName:
            if (IsBlank(c)) {
                return false;
            }
            if (c == '=') {
                state_ = State::AfterEquals;
                return false;
            }
            token_ = 0;
            tokenLength_ = 0;
            state_ = State::Text;
            return TextStep(c);
        case State::Text:
            return TextStep(c);
    }
    return false;
}

bool MaskView::AfterEqualsStep(std::uint32_t c) {
    if (IsBlank(c)) {
        return false;
    }
    const bool quote = c == '"' || c == '\'';
    if (PasswordName()) {
        secret_.clear();
        secretTooLong_ = false;
        quote_ = c;
        state_ = quote ? State::Value : State::Unquoted;
        return !quote;
    }
    if (quote && EncodingName() && inDeclaration_) {
        encoding_.clear();
        quote_ = c;
        state_ = State::EncodingValue;
        return false;
    }
    token_ = 0;
    tokenLength_ = 0;
    state_ = State::Text;
    return quote ? false : TextStep(c);
}

bool MaskView::TextStep(std::uint32_t c) {
    NoteRecent(c);
    if (IsNameChar(c)) {
        token_ = (token_ << 8) | static_cast<unsigned char>(Lower(c));
        ++tokenLength_;
        return false;
    }
    if (tokenLength_ > 0 && IsBlank(c)) {
        state_ = State::AfterName;
        return false;
    }
    if (tokenLength_ > 0 && c == '=') {
        state_ = State::AfterEquals;
        return false;
    }
    token_ = 0;
    tokenLength_ = 0;
    return false;
}

void MaskView::EndSecret() {
    if (!secret_.empty() && !secretTooLong_) {
        secrets_.push_back({secret_, width_, bigEndian_});
    }
    secret_.clear();
    secretTooLong_ = false;
}

void MaskView::Boundary(MaskMarks& marks) {
    if (fill_ > 0 && CanMask()) {
        MaskUnit(marks, fill_);
    }
    if (state_ == State::Value || state_ == State::Unquoted) {
        return;
    }
    state_ = State::Text;
    token_ = 0;
    tokenLength_ = 0;
    recent_ = 0;
    inDeclaration_ = false;
}

void MaskView::Finish(MaskMarks& marks) {
    if (fill_ > 0 && CanMask()) {
        MaskUnit(marks, fill_);
    }
    fill_ = 0;
    if (state_ == State::Value || state_ == State::Unquoted) {
        EndSecret();
    }
}

std::vector<SentSecret> MaskView::TakeSecrets() {
    std::vector<SentSecret> taken = std::move(secrets_);
    secrets_.clear();
    return taken;
}

}  // namespace kyr
