#include <gtest/gtest.h>

#include <string>

#include "requests/groom_request.h"
#include "requests/request_checks.h"

namespace kyr {
namespace {

TEST(LoginValidation, NamesTheBoxWithAControlCharacter) {
    struct Case {
        std::string user, password;
        std::optional<std::string_view> message;
    };
    const Case cases[] = {
        {"Admin", "pa\tss\r\n", std::nullopt},
        {"Ad\x01min", "pass", "Please remove the control character from the User Name"},
        {"Admin", "pa\x1Bss", "Please remove the control character from the Password"},
        {"\x7F", std::string("p\0ss", 4), "Please remove the control character from the Password"},
        {std::string("\0", 1), "\x08", "Please remove the control character from the User Name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoginValidationMessage(c.user, c.password), c.message)
            << testing::PrintToString(c.user) << " " << testing::PrintToString(c.password);
    }
}

TEST(SessionValidation, RefusesAnyOfTheThreeValuesWithAControlCharacter) {
    constexpr std::string_view kMessage =
        "The session values from the device hold a control character that cannot be sent; "
        "please log in again";
    const SessionValues fine{"1-5315df76", "M-1", "M-1"};
    EXPECT_EQ(SessionValidationMessage(fine), std::nullopt);
    EXPECT_EQ(SessionValidationMessage(SessionValues{}), std::nullopt);
    for (auto field :
         {&SessionValues::sessionId, &SessionValues::managerId, &SessionValues::farmerId}) {
        SessionValues bad = fine;
        bad.*field += '\x03';
        EXPECT_EQ(SessionValidationMessage(bad), kMessage);
    }
}

GroomIds PresentIds(bool mirror) {
    return {"1/2i", "000C", "102", "1/2o", "0008", "1", "1/9i", "000D", "103", mirror};
}

TEST(GroomValidation, NamesTheFirstBoxWithAControlCharacter) {
    struct Case {
        std::string GroomIds::*box;
        std::string_view message;
    };
    const Case cases[] = {
        {&GroomIds::inLine,
         "Please remove the control character from the Input Line ID for the source service"},
        {&GroomIds::inMux,
         "Please remove the control character from the Input Mux ID for the source service"},
        {&GroomIds::inProgram,
         "Please remove the control character from the Input Program ID for the source service"},
        {&GroomIds::outLine,
         "Please remove the control character from the Output Line ID for "
         "the destination service"},
        {&GroomIds::outMux,
         "Please remove the control character from the Output Mux ID for the "
         "destination service"},
        {&GroomIds::outProgram,
         "Please remove the control character from the Output Program ID "
         "for the destination service"},
        {&GroomIds::mirrorLine,
         "Please remove the control character from the Mirror Input Line "
         "ID for the source service"},
        {&GroomIds::mirrorMux,
         "Please remove the control character from the Mirror Input Mux "
         "ID for the source service"},
        {&GroomIds::mirrorProgram,
         "Please remove the control character from the Mirror Input "
         "Program ID for the source service"},
    };
    for (const Case& c : cases) {
        GroomIds ids = PresentIds(true);
        (ids.*c.box).push_back('\x1F');
        EXPECT_EQ(GroomValidationMessage(ids), c.message);
    }
}

TEST(GroomValidation, AnEmptyBoxComesFirstAndMirrorIdsCountOnlyWhenEnabled) {
    GroomIds ids = PresentIds(false);
    ids.inLine = std::string(1, '\x01');
    ids.outProgram = std::string(2, ' ');
    EXPECT_EQ(GroomValidationMessage(ids),
              "Please enter the Output Program ID for the destination service");

    GroomIds mirrorOff = PresentIds(false);
    mirrorOff.mirrorMux = std::string(1, '\x02');
    EXPECT_EQ(GroomValidationMessage(mirrorOff), std::nullopt);
    mirrorOff.mirrorEnabled = true;
    EXPECT_NE(GroomValidationMessage(mirrorOff), std::nullopt);

    GroomIds blanks = PresentIds(true);
    blanks.inMux = "0\t0\r\n0C";  // TAB, CR and LF can be carried
    EXPECT_EQ(GroomValidationMessage(blanks), std::nullopt);
}

}  // namespace
}  // namespace kyr
