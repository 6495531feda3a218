#include "link/rx_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace kyr {
namespace {

using namespace std::string_literals;

// Well-formed UTF-8 comes back unchanged.
TEST(DisplayTextForBytes, WellFormedSequencesAreKept) {
    const char* const valid[] = {
        "\xC2\x80",          // U+0080, the smallest two-byte form
        "\xDF\xBF",          // U+07FF
        "\xE0\xA0\x80",      // U+0800
        "\xED\x9F\xBF",      // U+D7FF, just below the surrogates
        "\xEE\x80\x80",      // U+E000, just above them
        "\xEF\xBF\xBF",      // U+FFFF
        "\xF0\x90\x80\x80",  // U+10000
        "\xF4\x8F\xBF\xBF",  // U+10FFFF
    };
    for (const char* v : valid) {
        EXPECT_EQ(DisplayTextForBytes(v), v);
    }
}

// Malformed UTF-8 is read as Latin-1, one character per byte.
TEST(DisplayTextForBytes, MalformedSequencesAreReadAsLatin1) {
    struct Case {
        const char* in;
        const char* shown;
    };
    const Case cases[] = {
        {"\x80", "\xC2\x80"},  // lone continuation byte
        {"\xBF", "\xC2\xBF"},
        {"\xC0\x80", "\xC3\x80\xC2\x80"},                          // overlong NUL
        {"\xC1\xBF", "\xC3\x81\xC2\xBF"},                          // overlong
        {"\xE0\x9F\xBF", "\xC3\xA0\xC2\x9F\xC2\xBF"},              // overlong three-byte form
        {"\xF0\x8F\xBF\xBF", "\xC3\xB0\xC2\x8F\xC2\xBF\xC2\xBF"},  // overlong four-byte
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},              // U+D800, a surrogate
        {"\xED\xBF\xBF", "\xC3\xAD\xC2\xBF\xC2\xBF"},              // U+DFFF
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},  // U+110000
        {"\xF5\x80\x80\x80", "\xC3\xB5\xC2\x80\xC2\x80\xC2\x80"},
        {"\xFE", "\xC3\xBE"},
        {"\xFF", "\xC3\xBF"},
        {"\xC3", "\xC3\x83"},  // cut at the end
        {"\xE2\x82", "\xC3\xA2\xC2\x82"},
        {"\xF0\x9F\x98", "\xC3\xB0\xC2\x9F\xC2\x98"},
        {"\xC3(x", "\xC3\x83(x"},  // continuation missing
        {"\xE2\x28\xA1", "\xC3\xA2(\xC2\xA1"},
        {"abc\xE9", "abc\xC3\xA9"},  // Latin-1 e acute
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayTextForBytes(c.in), c.shown);
    }
}

TEST(DisplayTextForBytes, ValidUtf8IsKept) {
    EXPECT_EQ(DisplayTextForBytes(""), "");
    EXPECT_EQ(DisplayTextForBytes("<response id=\"G1000\" />"), "<response id=\"G1000\" />");
    EXPECT_EQ(DisplayTextForBytes("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"),
              "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    // C1 characters are not among the pictured controls
    EXPECT_EQ(DisplayTextForBytes("\xC2\x85"), "\xC2\x85");
}

TEST(DisplayTextForBytes, InvalidUtf8IsReadAsLatin1) {
    EXPECT_EQ(DisplayTextForBytes("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(DisplayTextForBytes("\xFF\x80 \xA0"), "\xC3\xBF\xC2\x80 \xC2\xA0");
    // one bad byte anywhere turns the whole arrival into Latin-1, valid sequences included
    EXPECT_EQ(DisplayTextForBytes("\xC3\xA9\xFF"), "\xC3\x83\xC2\xA9\xC3\xBF");
    EXPECT_EQ(DisplayTextForBytes("\xC0\x80"), "\xC3\x80\xC2\x80");
    EXPECT_EQ(DisplayTextForBytes("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xC2\x80");
}

TEST(DisplayTextForBytes, ControlsBecomeControlPictures) {
    EXPECT_EQ(DisplayTextForBytes("a\0b"s),
              "a\xE2\x90\x80"
              "b");
    EXPECT_EQ(DisplayTextForBytes("\x01\x07\x08\x0B\x0C\x1B\x1F"),
              "\xE2\x90\x81\xE2\x90\x87\xE2\x90\x88\xE2\x90\x8B\xE2\x90\x8C\xE2\x90\x9B"
              "\xE2\x90\x9F");
    EXPECT_EQ(DisplayTextForBytes("\x7F"), "\xE2\x90\xA1");
    EXPECT_EQ(DisplayTextForBytes("\0\0"s), "\xE2\x90\x80\xE2\x90\x80");
    // TAB, LF and CR stay
    EXPECT_EQ(DisplayTextForBytes("a\tb\r\nc\n"), "a\tb\r\nc\n");
}

TEST(DisplayTextForBytes, ControlsArePicturedInLatin1TextToo) {
    EXPECT_EQ(DisplayTextForBytes("\xE9\0\x7F\r\n"s), "\xC3\xA9\xE2\x90\x80\xE2\x90\xA1\r\n");
}

TEST(DisplayTextForBytes, LongRunsAroundPicturesAreCopiedWhole) {
    const std::string head(37, 'h');
    const std::string tail(41, 't');
    EXPECT_EQ(DisplayTextForBytes(head + "\0"s + tail + "\xE2\x82\xAC"),
              head + "\xE2\x90\x80" + tail + "\xE2\x82\xAC");
    EXPECT_EQ(DisplayTextForBytes(head + "\x1B" + tail + "\xE9"),
              head + "\xE2\x90\x9B" + tail + "\xC3\xA9");
}

TEST(DisplayTextForBytes, ResultIsWellFormedAndWithoutControls) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(static_cast<std::size_t>(round * 7), '\0');
        for (char& c : bytes) {
            c = static_cast<char>(byte(rng));
        }
        const std::string shown = DisplayTextForBytes(bytes);
        // the shown text is well-formed UTF-8 without pictured controls: shown again, unchanged
        ASSERT_EQ(DisplayTextForBytes(shown), shown);
        for (const char c : shown) {
            const auto b = static_cast<unsigned char>(c);
            const bool pictured = (b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F;
            ASSERT_FALSE(pictured);
        }
    }
}

TEST(DisplayTextForBytes, TenMegabytesComeOutWhole) {
    std::string ascii;
    const std::string line = "<response id=\"G1002\" sid=\"caf\xC3\xA9\">\r\n\t\0"s;
    while (ascii.size() < 10'000'000) {
        ascii += line;
    }
    std::string latin1 = ascii;
    latin1[latin1.size() / 2] = '\xE9';  // one stray byte: the whole text is Latin-1

    const std::size_t lines = ascii.size() / line.size();
    // Each line's NUL becomes a three-byte picture; the UTF-8 "é" stays two bytes.
    EXPECT_EQ(DisplayTextForBytes(ascii).size(), ascii.size() + 2 * lines);
    // As Latin-1, the two bytes of each "é" become two two-byte characters.
    EXPECT_EQ(DisplayTextForBytes(latin1).size(), latin1.size() + 2 * lines + 2 * lines + 1);
}

}  // namespace
}  // namespace kyr
