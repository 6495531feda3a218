#include "requests/groom_request.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "expected_requests.h"

namespace kyr {
namespace {

const LocalTime kClock{2024, 3, 5, 3, 9, 7, 3};  // Tue Mar 05 09:07:03 EDT 2024

GroomIds SampleIds(bool mirror) {
    GroomIds ids;
    ids.inLine = "  1/1i ";
    ids.inMux = "0100";
    ids.inProgram = " 1551 ";
    ids.outLine = "1/6o";
    ids.outMux = " 0000";
    ids.outProgram = "7 7 ";
    ids.mirrorLine = " 1/2i";
    ids.mirrorMux = "0200 ";
    ids.mirrorProgram = "1552";
    ids.mirrorEnabled = mirror;
    return ids;
}

SessionValues SampleSession() {
    return {"abc123", "mgr-9", "frm-4"};
}

// The ids with one box's text replaced.
GroomIds With(GroomIds ids, std::string GroomIds::*box, std::string text) {
    ids.*box = std::move(text);
    return ids;
}

// What the sample ids and session give, trimmed, for one firmware dialect.
test::ExpectedGroom SampleExpected(std::size_t dialect, bool mirror) {
    test::ExpectedGroom groom;
    groom.dialect = dialect;
    groom.session = {"abc123", "mgr-9", "frm-4"};
    groom.output = {"1/6o", "0000", "7 7"};
    groom.input = {"1/1i", "0100", "1551"};
    if (mirror) {
        groom.mirror = test::ExpectedPath{"1/2i", "0200", "1552"};
    }
    return groom;
}

std::string Expected(std::size_t dialect, bool mirror) {
    return test::GroomBody(SampleExpected(dialect, mirror));
}

std::size_t CountCrlf(const std::string& s) {
    std::size_t n = 0;
    for (std::size_t at = s.find("\r\n"); at != std::string::npos; at = s.find("\r\n", at + 2)) {
        ++n;
    }
    return n;
}

TEST(GroomRequest, EachFirmwareWithoutMirror) {
    for (std::int16_t index = 0; index < 6; ++index) {
        const std::string body =
            BuildGroomRequest(SampleIds(false), false, index, SampleSession(), kClock);
        EXPECT_EQ(body, Expected(std::size_t(index), false)) << "firmware index " << index;
        EXPECT_EQ(CountCrlf(body), 27u) << "26 lines and the empty line";
    }
}

TEST(GroomRequest, EachFirmwareWithMirror) {
    for (std::int16_t index = 0; index < 6; ++index) {
        const std::string body =
            BuildGroomRequest(SampleIds(true), false, index, SampleSession(), kClock);
        EXPECT_EQ(body, Expected(std::size_t(index), true)) << "firmware index " << index;
        EXPECT_EQ(CountCrlf(body), 39u) << "38 lines and the empty line";
    }
}

TEST(GroomRequest, AllOutChangesOnlyTheRequestId) {
    const std::string in = BuildGroomRequest(SampleIds(true), false, 5, SampleSession(), kClock);
    const std::string out = BuildGroomRequest(SampleIds(true), true, 5, SampleSession(), kClock);
    test::ExpectedGroom expected = SampleExpected(5, true);
    expected.id = "G1003";
    EXPECT_EQ(out, test::GroomBody(expected));
    EXPECT_EQ(in.size(), out.size());
}

TEST(GroomRequest, FirmwareIndexOutOfRangeIsWrittenAsTheDefault) {
    EXPECT_EQ(BuildGroomRequest(SampleIds(false), false, -1, SampleSession(), kClock),
              Expected(5, false));
    EXPECT_EQ(BuildGroomRequest(SampleIds(false), false, 6, SampleSession(), kClock),
              Expected(5, false));
}

TEST(GroomRequest, EmptySessionAndEmptyMirrorBoxes) {
    GroomIds ids = With(SampleIds(true), &GroomIds::mirrorLine, "");
    ids = With(ids, &GroomIds::mirrorMux, "  ");
    ids = With(ids, &GroomIds::mirrorProgram, "");
    const std::string body = BuildGroomRequest(ids, false, 0, SessionValues{}, kClock);
    EXPECT_NE(body.find(" platform-name=\"KYR-1000\" sid=\"\">\r\n  <path>\r\n"
                        "    <manager id=\"\" />\r\n    <farmer id=\"\" />\r\n"),
              std::string::npos);
    EXPECT_NE(body.find("no-alarm-period=\"12\">\r\n"
                        "        <input>\r\n"
                        "          <path>\r\n"
                        "            <manager id=\"\" />\r\n"
                        "            <farmer id=\"\" />\r\n"
                        "            <gige-input-line id=\"\" />\r\n"
                        "            <gige-input-mux id=\"\" />\r\n"
                        "            <input-program id=\"\" />\r\n"
                        "          </path>\r\n"),
              std::string::npos);
    EXPECT_EQ(CountCrlf(body), 39u);
}

TEST(GroomRequest, IdsAndSessionValuesAreEscaped) {
    GroomIds ids = With(SampleIds(false), &GroomIds::inLine, " a&b ");
    ids = With(ids, &GroomIds::outProgram, "<7>");
    const SessionValues session{"s\"1", "m&2", "f<3"};
    const std::string body = BuildGroomRequest(ids, false, 4, session, kClock);
    EXPECT_NE(body.find(" sid=\"s&quot;1\">\r\n"), std::string::npos);
    EXPECT_NE(body.find("    <manager id=\"m&amp;2\" />\r\n"), std::string::npos);
    EXPECT_NE(body.find("    <farmer id=\"f&lt;3\" />\r\n"), std::string::npos);
    EXPECT_NE(body.find("    <output-program id=\"&lt;7&gt;\" />\r\n"), std::string::npos);
    EXPECT_NE(body.find("            <gige-input-line id=\"a&amp;b\" />\r\n"), std::string::npos);
}

// --- validation ---

struct ValidationCase {
    std::string GroomIds::*box;
    const char* message;
};

const ValidationCase kValidation[] = {
    {&GroomIds::inLine, "Please enter the Input Line ID for the source service"},
    {&GroomIds::inMux, "Please enter the Input Mux ID for the source service"},
    {&GroomIds::inProgram, "Please enter the Input Program ID for the source service"},
    {&GroomIds::outLine, "Please enter the Output Line ID for the destination service"},
    {&GroomIds::outMux, "Please enter the Output Mux ID for the destination service"},
    {&GroomIds::outProgram, "Please enter the Output Program ID for the destination service"},
};

TEST(GroomValidation, AllPresentPasses) {
    EXPECT_EQ(GroomValidationMessage(SampleIds(false)), std::nullopt);
    EXPECT_EQ(GroomValidationMessage(SampleIds(true)), std::nullopt);
}

TEST(GroomValidation, EachEmptyBoxGivesItsMessage) {
    for (const ValidationCase& c : kValidation) {
        for (const char* blank : {"", " ", "    "}) {
            const auto message = GroomValidationMessage(With(SampleIds(false), c.box, blank));
            ASSERT_TRUE(message.has_value()) << c.message;
            EXPECT_EQ(*message, c.message);
        }
    }
}

TEST(GroomValidation, OnlyTheFirstFailingTestIsReported) {
    GroomIds ids = With(SampleIds(false), &GroomIds::inLine, "");
    ids = With(ids, &GroomIds::outProgram, "  ");
    EXPECT_EQ(GroomValidationMessage(ids), "Please enter the Input Line ID for the source service");

    GroomIds all;  // every box empty
    EXPECT_EQ(GroomValidationMessage(all), "Please enter the Input Line ID for the source service");

    GroomIds later = With(SampleIds(false), &GroomIds::outLine, " ");
    later = With(later, &GroomIds::outMux, "");
    EXPECT_EQ(GroomValidationMessage(later),
              "Please enter the Output Line ID for the destination service");
}

TEST(GroomValidation, MirrorBoxesAreNeverTested) {
    for (bool mirror : {false, true}) {
        GroomIds ids = With(SampleIds(mirror), &GroomIds::mirrorLine, "");
        ids = With(ids, &GroomIds::mirrorMux, " ");
        ids = With(ids, &GroomIds::mirrorProgram, "");
        EXPECT_EQ(GroomValidationMessage(ids), std::nullopt);
    }
}

TEST(GroomValidation, OnlySpacesCountAsBlank) {
    EXPECT_EQ(GroomValidationMessage(With(SampleIds(false), &GroomIds::inLine, "\t")),
              std::nullopt);
}

}  // namespace
}  // namespace kyr
