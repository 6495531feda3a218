#include "session/password_mask.h"

#include <gtest/gtest.h>

namespace kyr {
namespace {

struct MaskCase {
    const char* in;
    const char* out;
};

TEST(MaskedForRecording, OneStarPerPasswordByteAndNothingElseChanged) {
    const MaskCase cases[] = {
        {"<login user=\"Admin\" password=\"s3cr&amp;t\"/>\r\n",
         "<login user=\"Admin\" password=\"**********\"/>\r\n"},
        {"password=\"\"", "password=\"\""},
        {"no password here", "no password here"},
        {"password=\"\xC3\xA9t\xC3\xA9\" x=\"1\"", "password=\"*****\" x=\"1\""},
        // Only the first one: a request carries one login.
        {"password=\"a\" password=\"b\"", "password=\"*\" password=\"b\""},
        // Cut short: masked to the end, never left in the clear.
        {"<login password=\"abc", "<login password=\"***"},
        // A name that only ends in the same letters is masked too: one mask too many
        // costs nothing, one too few leaks a secret.
        {"xpassword=\"q\"", "xpassword=\"*\""},
    };
    for (const MaskCase& c : cases) {
        EXPECT_EQ(MaskedForRecording(c.in), c.out) << c.in;
    }
}

}  // namespace
}  // namespace kyr
