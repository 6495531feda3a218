#include "transcript/mask_view.h"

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

MaskView::MaskView(int unitWidth, bool bigEndian, int alignment)
    : width_(unitWidth), bigEndian_(bigEndian), alignment_(alignment) {}

void MaskView::Take(std::uint64_t at, unsigned char byte, MaskMarks& marks) {
    if (at < static_cast<std::uint64_t>(alignment_)) {
        return;
    }
    if (fill_ == 0) {
        unitStart_ = at;
    }
    unit_[fill_++] = byte;
    if (fill_ < width_) {
        return;
    }
    std::uint32_t c = 0;
    for (int i = 0; i < width_; ++i) {
        const int from = bigEndian_ ? i : width_ - 1 - i;
        c = (c << 8) | unit_[from];
    }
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

void MaskView::TakeAll(std::uint64_t at, std::string_view bytes, bool noZeroByte,
                       MaskMarks& marks) {
    std::size_t i = 0;
    const auto width = static_cast<std::uint64_t>(width_);
    if (width_ > 1 && noZeroByte && bytes.size() > 4 * width) {
        // A unit begun before these bytes ends within the first ones.
        for (; i < 2 * width; ++i) {
            Take(at + i, static_cast<unsigned char>(bytes[i]), marks);
        }
        const bool quiet = state_ == State::Text || state_ == State::AfterName;
        if (quiet) {
            // Every unit from here holds no 0 byte: none is a name, blank,
            // '=' or quote character, so each only ends a name. The view
            // goes on at the first unit start among the last few bytes.
            const std::uint64_t end = at + bytes.size();
            std::uint64_t next = end - 2 * width;
            next += (width - (next - static_cast<std::uint64_t>(alignment_)) % width) % width;
            state_ = State::Text;
            token_ = 0;
            tokenLength_ = 0;
            recent_ = 0;
            fill_ = 0;
            i = static_cast<std::size_t>(next - at);
        }
    }
    for (; i < bytes.size(); ++i) {
        Take(at + i, static_cast<unsigned char>(bytes[i]), marks);
    }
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
