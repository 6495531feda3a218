#pragma once

#include <string>
#include <string_view>

namespace kyr {

// Masks password attribute values in one connection's outgoing bytes for the
// recorded copy: each byte of a `password="..."` (or '...') value becomes '*',
// as the TX pane shows it; every other byte is kept as it is.
//
// The bytes may arrive cut anywhere, even inside the attribute name. Feed
// returns the bytes that are safe to record now and holds back only a tail
// that could still be the start of `password="` (at most its length less one
// byte), so a password value is never written in part, in clear. Inside a
// value nothing is held: a byte is masked as soon as it is seen.
class PasswordMasker {
  public:
    std::string Feed(std::string_view bytes);

    // What is still held back (never a password byte); call when the
    // connection ends so the recorded copy keeps every byte.
    std::string Flush();

    std::size_t HeldBytes() const { return held_.size(); }

  private:
    std::string held_;   // a possible start of the attribute name
    char quote_ = '\0';  // inside a value: the quote that ends it
};

}  // namespace kyr
