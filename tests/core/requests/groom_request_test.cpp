#include "requests/groom_request.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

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

// Lines 1 and 2 up to the protocol-version value, and from its closing quote.
const char* const kLine2Start =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<request id=\"G1002\" origin=\"gui\" destination=\"device\" command=\"add\""
    " category=\"groom\" time=\"Tue Mar 05 09:07:03 EDT 2024\" protocol-version=\"";
const char* const kLine2End = "\" platform-name=\"KYR-1000\" sid=\"abc123\">\r\n";

const char* const kLines3To9 =
    "  <path>\r\n"
    "    <manager id=\"mgr-9\" />\r\n"
    "    <farmer id=\"frm-4\" />\r\n"
    "    <gige-output-line id=\"1/6o\" />\r\n"
    "    <gige-output-mux id=\"0000\" />\r\n"
    "    <output-program id=\"7 7\" />\r\n"
    "  </path>\r\n";

const char* const kLines12To23 =
    "      <primary>\r\n"
    "        <input>\r\n"
    "          <path>\r\n"
    "            <manager id=\"mgr-9\" />\r\n"
    "            <farmer id=\"frm-4\" />\r\n"
    "            <gige-input-line id=\"1/1i\" />\r\n"
    "            <gige-input-mux id=\"0100\" />\r\n"
    "            <input-program id=\"1551\" />\r\n"
    "          </path>\r\n"
    "          <map in-pid=\"-1\" type=\"-1\" />\r\n"
    "        </input>\r\n"
    "      </primary>\r\n";

const char* const kRedundancyBlock =
    "      <redundancy type=\"program\" switch-immediate=\"true\" back-to-primary=\"false\""
    " underflow-alarm-switch=\"all-video-audio\" underflow-interval=\"2\""
    " no-alarm-period=\"12\">\r\n"
    "        <input>\r\n"
    "          <path>\r\n"
    "            <manager id=\"mgr-9\" />\r\n"
    "            <farmer id=\"frm-4\" />\r\n"
    "            <gige-input-line id=\"1/2i\" />\r\n"
    "            <gige-input-mux id=\"0200\" />\r\n"
    "            <input-program id=\"1552\" />\r\n"
    "          </path>\r\n"
    "          <map in-pid=\"-1\" type=\"-1\" />\r\n"
    "        </input>\r\n"
    "      </redundancy>\r\n";

const char* const kLines24To26 =
    "    </prog-groom>\r\n"
    "  </action-defs>\r\n"
    "</request>\r\n"
    "\r\n";

struct Dialect {
    std::int16_t index;
    const char* version;
    const char* line10;  // with its CRLF
    const char* line11;  // with its CRLF
};

const Dialect kDialects[] = {
    {0, "2.0", "  <action-defs>\r\n",
     "    <prog-groom description=\"HD1\" priority=\"5\" recoder=\"hd-mpeg2-rec\""
     " min-video-bit-rate=\"0\" max-video-bit-rate=\"20000000\">\r\n"},
    {1, "2.2", "  <action-defs force-disable-mred=\"false\" > \r\n",
     "    <prog-groom description=\"1/1_1551\" ebif-filter-id=\"PASS_ALL_APPS\""
     " cue-insertion-enabled=\"false\" pass-streams=\"false\" priority=\"5\""
     " min-video-bit-rate=\"0\" max-video-bit-rate=\"20000000\">\r\n"},
    {2, "2.3", "  <action-defs force-disable-mred=\"false\"> \r\n",
     "    <prog-groom description=\"1/5_1\" ebif-filter-id=\"PASS_ALL_APPS\""
     " cue-insertion-enabled=\"false\" pass-streams=\"false\" priority=\"5\""
     " min-video-bit-rate=\"0\" max-video-bit-rate=\"20000000\">\r\n"},
    {3, "2.3", "  <action-defs force-disable-mred=\"false\"> \r\n",
     "    <prog-groom description=\"1/1_1\" ebif-filter-id=\"PASS_ALL_APPS\""
     " cue-insertion-enabled=\"false\" pass-streams=\"false\" priority=\"5\""
     " min-video-bit-rate=\"0\" max-video-bit-rate=\"20000000\">\r\n"},
    {4, "2.1", "  <action-defs>\r\n",
     "    <prog-groom description=\"TRV\" ebif-filter-id=\"PASS_ALL_TRIGGERS\" priority=\"5\""
     " recoder=\"hd-mpeg2-rec\" min-video-bit-rate=\"0\" max-video-bit-rate=\"20000000\">\r\n"},
    {5, "5.0", "  <action-defs force-disable-mred=\"false\"> \r\n",
     "    <prog-groom description=\"TRV\" encrypt-by-default=\"false\""
     " cue-insertion-enabled=\"false\" pass-streams=\"false\""
     " pass-descriptor=\"auto-pass-exclude-ca\" cue-conversion-enabled=\"false\""
     " priority=\"5\" min-video-bit-rate=\"0\" max-video-bit-rate=\"20000000\">\r\n"},
};

std::string Expected(const Dialect& d, bool mirror) {
    std::string s = kLine2Start;
    for (const char* piece : {d.version, kLine2End, kLines3To9, d.line10, d.line11, kLines12To23}) {
        s += piece;
    }
    if (mirror) {
        s += kRedundancyBlock;
    }
    s += kLines24To26;
    return s;
}

std::size_t CountCrlf(const std::string& s) {
    std::size_t n = 0;
    for (std::size_t at = s.find("\r\n"); at != std::string::npos; at = s.find("\r\n", at + 2)) {
        ++n;
    }
    return n;
}

TEST(GroomRequest, EachFirmwareWithoutMirror) {
    for (const Dialect& d : kDialects) {
        const std::string body =
            BuildGroomRequest(SampleIds(false), false, d.index, SampleSession(), kClock);
        EXPECT_EQ(body, Expected(d, false)) << "firmware index " << d.index;
        EXPECT_EQ(CountCrlf(body), 27u) << "26 lines and the empty line";
    }
}

TEST(GroomRequest, EachFirmwareWithMirror) {
    for (const Dialect& d : kDialects) {
        const std::string body =
            BuildGroomRequest(SampleIds(true), false, d.index, SampleSession(), kClock);
        EXPECT_EQ(body, Expected(d, true)) << "firmware index " << d.index;
        EXPECT_EQ(CountCrlf(body), 39u) << "38 lines and the empty line";
    }
}

TEST(GroomRequest, AllOutChangesOnlyTheRequestId) {
    const std::string in = BuildGroomRequest(SampleIds(true), false, 5, SampleSession(), kClock);
    const std::string out = BuildGroomRequest(SampleIds(true), true, 5, SampleSession(), kClock);
    std::string expected = Expected(kDialects[5], true);
    expected.replace(expected.find("G1002"), 5, "G1003");
    EXPECT_EQ(out, expected);
    EXPECT_EQ(in.size(), out.size());
}

TEST(GroomRequest, FirmwareIndexOutOfRangeIsWrittenAsTheDefault) {
    EXPECT_EQ(BuildGroomRequest(SampleIds(false), false, -1, SampleSession(), kClock),
              Expected(kDialects[5], false));
    EXPECT_EQ(BuildGroomRequest(SampleIds(false), false, 6, SampleSession(), kClock),
              Expected(kDialects[5], false));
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
