#include "transcript/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace kyr {
namespace {

struct Vector {
    const char* bytes;
    const char* text;
};

// RFC 4648 section 10.
const Vector kRfcVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64, RfcVectorsBothWays) {
    for (const Vector& v : kRfcVectors) {
        EXPECT_EQ(EncodeBase64(v.bytes), v.text) << v.bytes;
        EXPECT_EQ(DecodeBase64(v.text), std::optional<std::string>(v.bytes)) << v.text;
    }
}

TEST(Base64, EveryByteValueRoundTrips) {
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all += static_cast<char>(i);
    }
    const std::string text = EncodeBase64(all);
    EXPECT_EQ(text.substr(0, 8), "AAECAwQF");
    EXPECT_EQ(text.substr(text.size() - 8), "/P3+/w==");
    EXPECT_EQ(DecodeBase64(text), all);
}

TEST(Base64, RejectsAnythingButTheOneSpelling) {
    const char* bad[] = {
        "Zg=",       // length not a multiple of 4
        "Zg",        // no padding
        "Zh==",      // padding bits not zero
        "Zm9=",      // padding bits not zero
        "Zg==Zm8=",  // padding in the middle
        "Z===",      // too much padding
        "Zm 9",      // space
        "Zm9v\n",    // line end
        "Zm-_",      // URL alphabet
        "====",
    };
    for (const char* text : bad) {
        EXPECT_FALSE(DecodeBase64(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace kyr
