#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "transcript/mask_view.h"

namespace kyr {

// Masks, in what devices answer, the passwords that were sent to them: a
// device that echoes a request into its answer puts the password there as
// it was sent (and, for a UTF-16 or UTF-32 login, perhaps as UTF-8). Each
// code unit of such an occurrence becomes '*' in its encoding, so lengths
// stay true. An occurrence counts where it stands as a whole word (no letter,
// digit or '_' goes on from either end of it), so a password "1234" masks
// `password="1234"` or `wrong password 1234` but not the sid "12345678".
//
// The bytes of one connection may be cut anywhere: a tail that could be the
// start of a password is held back until the next arrival shows what it is,
// or until Flush (the next request, an event, the end) gives it out as it
// came, since the whole password never stood there.
class EchoMasker {
  public:
    // A password sent on some connection; the newest few are kept.
    void Learn(const SentSecret& secret);

    std::string Feed(std::uint64_t conn, std::string_view bytes);
    std::string Flush(std::uint64_t conn);

    bool Empty() const { return needles_.empty(); }

  private:
    struct Needle {
        std::string bytes;
        int width = 1;
        bool bigEndian = false;
    };

    void MaskAll(const Needle& needle, std::string& data) const;
    std::size_t HeldTail(const Needle& needle, const std::string& data) const;
    void Add(Needle needle);

    std::vector<Needle> needles_;
    std::map<std::uint64_t, std::string> held_;
};

}  // namespace kyr
