#include "transcript/password_masker.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kyr {
namespace {

// ASCII text as UTF-16 or UTF-32 bytes, with the byte-order mark when asked.
std::string Wide(std::string_view ascii, int width, bool bigEndian, bool bom) {
    std::string out;
    auto unit = [&](std::uint32_t c) {
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (bigEndian ? width - 1 - i : i);
            out += static_cast<char>((c >> shift) & 0xFF);
        }
    };
    if (bom) {
        unit(0xFEFF);
    }
    for (const char c : ascii) {
        unit(static_cast<unsigned char>(c));
    }
    return out;
}

std::string Post(const std::string& body, const std::string& extraHead = {}) {
    return "POST /xmlrq HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHead +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct Case {
    const char* name;
    std::string sent;
    std::string recorded;
    std::string secret;  // bytes that must never come out in clear
};

std::vector<Case> Cases() {
    const std::string u = "<request id=\"G1000\"><user name=\"Admin\" ";
    const std::string end = " authentication=\"embedded\"/></request>\r\n";
    std::vector<Case> cases = {
        {"no blanks", u + "password=\"s3cret\"" + end, u + "password=\"******\"" + end, "s3cret"},
        {"spaces", u + "password = \"s3cret\"" + end, u + "password = \"******\"" + end, "s3cret"},
        {"tab and LF", u + "password\t=\n's3cret'" + end, u + "password\t=\n'******'" + end,
         "s3cret"},
        {"CR LF both sides", u + "password\r\n=\r\n\"s3cret\"" + end,
         u + "password\r\n=\r\n\"******\"" + end, "s3cret"},
        {"blanks after only", u + "password=\t \r's3cret'" + end,
         u + "password=\t \r'******'" + end, "s3cret"},
        {"single quotes hold a double", u + "password='s3\"cret'" + end,
         u + "password='*******'" + end, "cret"},
        {"character references", u + "password=\"&#x73;3&#99;ret&amp;\"" + end,
         u + "password=\"********************\"" + end, "&#x73;3&#99;ret"},
        {"a name in upper case", u + "PassWord=\"s3cret\"" + end, u + "PassWord=\"******\"" + end,
         "s3cret"},
        {"a name that ends in password", u + "new-password=\"s3cret\"" + end,
         u + "new-password=\"******\"" + end, "s3cret"},
        {"unquoted (not XML)", u + "password=s3cret" + end, u + "password=******" + end, "s3cret"},
    };
    for (const int width : {2, 4}) {
        for (const bool bigEndian : {false, true}) {
            for (const bool bom : {true, false}) {
                const std::string label = "UTF-" + std::to_string(8 * width) +
                                          (bigEndian ? " BE" : " LE") +
                                          (bom ? " with BOM" : " without BOM");
                static std::vector<std::string> labels;
                labels.push_back(label);
                cases.push_back({labels.back().c_str(),
                                 Post(Wide(u + "password = 's3cret'" + end, width, bigEndian, bom)),
                                 Post(Wide(u + "password = '******'" + end, width, bigEndian, bom)),
                                 Wide("s3cret", width, bigEndian, false)
                                     .substr(static_cast<std::size_t>(width))});
            }
        }
    }
    const std::string utf7Body =
        "<?xml version=\"1.0\" encoding=\"UTF-7\"?><request><user "
        "+AHA-assword=\"s3cret\"/></request>";
    const std::string utf7Decl = "<?xml version=\"1.0\" encoding=\"UTF-7\"";
    cases.push_back({"a declared encoding that hides the name", Post(utf7Body),
                     Post(utf7Decl + std::string(utf7Body.size() - utf7Decl.size(), '*')),
                     "s3cret"});
    const std::string body = u + "password=\"s3cret\"" + end;
    cases.push_back(
        {"a charset that hides the name",
         Post(body, "Content-Type: text/xml; charset=ISO-2022-JP\r\n"),
         Post(std::string(body.size(), '*'), "Content-Type: text/xml; charset=ISO-2022-JP\r\n"),
         "s3cret"});
    cases.push_back(
        {"a declared encoding that hides nothing",
         Post("<?xml version='1.0' encoding='ISO-8859-1'?>" + body),
         Post("<?xml version='1.0' encoding='ISO-8859-1'?>" + u + "password=\"******\"" + end),
         "s3cret"});
    return cases;
}

// Feeds the text cut at the given offsets; checks that no piece given out
// ever carries the secret, nor its first half, in clear.
std::string FeedCut(const std::string& text, const std::vector<std::size_t>& cuts,
                    const std::string& secret) {
    PasswordMasker m;
    std::string out;
    std::size_t from = 0;
    auto give = [&](const std::string& part) {
        EXPECT_EQ(part.find(secret.substr(0, (secret.size() + 1) / 2)), std::string::npos);
        EXPECT_LE(m.HeldBytes(), 3u);
        out += part;
    };
    for (const std::size_t cut : cuts) {
        give(m.Feed(std::string_view(text).substr(from, cut - from)));
        from = cut;
    }
    give(m.Feed(std::string_view(text).substr(from)));
    give(m.Flush());
    EXPECT_EQ(out.find(secret), std::string::npos);
    return out;
}

TEST(PasswordMasker, EveryVariantIsMaskedAtEverySplit) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.sent.size(), c.recorded.size());
        EXPECT_EQ(FeedCut(c.sent, {}, c.secret), c.recorded);
        for (std::size_t cut = 1; cut < c.sent.size(); ++cut) {
            ASSERT_EQ(FeedCut(c.sent, {cut}, c.secret), c.recorded) << "cut at " << cut;
        }
        std::vector<std::size_t> everyByte;
        for (std::size_t cut = 1; cut < c.sent.size(); ++cut) {
            everyByte.push_back(cut);
        }
        EXPECT_EQ(FeedCut(c.sent, everyByte, c.secret), c.recorded) << "byte by byte";
    }
}

TEST(PasswordMasker, KeepsEverythingElse) {
    const std::string texts[] = {
        "<request id=\"G1200\" sid=\"abc\"><x name=\"password\"/></request>",
        "<x passwords=\"not a password\" password-hint=\"nor this\"/>",
        "passwor",
        "password",
        "password=",
        "<t>x=\"</t><t>it's</t>",
        std::string("\0\x01\xff", 3),
        Post("<?xml version=\"1.0\" encoding=\"UTF-8\"?><request id=\"G1\"/>"),
        Post(Wide("<request id='G1'/>", 2, false, true)),
    };
    for (const std::string& t : texts) {
        EXPECT_EQ(FeedCut(t, {}, "\x7f\x7e"), t) << t;
        EXPECT_EQ(MaskPasswordValues(t).bytes, t) << t;
    }
}

TEST(PasswordMasker, AHiddenEncodingEndsWithItsBody) {
    const std::string hidden = Post("<?xml version=\"1.0\" encoding=\"SCSU\"?><r/>");
    const std::string next = Post("<request id=\"G2\"/>");
    const std::string out = FeedCut(hidden + next, {}, "\x7f\x7e");
    EXPECT_EQ(out.substr(hidden.size()), next);
    EXPECT_EQ(out.substr(hidden.size() - 4, 4), "****");
}

TEST(PasswordMasker, AValueNotClosedInItsMessageIsMaskedUpToItsQuote) {
    const std::string first = Post("<u password=\"s3cr");
    const std::string second = Post("et\" id=\"x\"/>");
    const std::string out = FeedCut(first + second, {}, "s3cr");
    const std::size_t quote = first.size() + second.find('"');
    EXPECT_EQ(out.substr(0, first.size() - 4), first.substr(0, first.size() - 4));
    EXPECT_EQ(out.substr(first.size() - 4, quote - first.size() + 4),
              std::string(quote - first.size() + 4, '*'));
    EXPECT_EQ(out.substr(quote), "\" id=\"x\"/>");
}

TEST(PasswordMasker, SeveralValuesAndTheirSecrets) {
    PasswordMasker m;
    EXPECT_EQ(m.Feed("<u password='ab'/><u password=\"\"/><u password=\"c&amp;d\"/>"),
              "<u password='**'/><u password=\"\"/><u password=\"*******\"/>");
    const std::vector<SentSecret> secrets = m.TakeSecrets();
    ASSERT_EQ(secrets.size(), 2u);
    EXPECT_EQ(secrets[0].bytes, "ab");
    EXPECT_EQ(secrets[1].bytes, "c&amp;d");
    EXPECT_TRUE(m.TakeSecrets().empty());
}

TEST(PasswordMasker, HoldsBackOnlyAUnitBegunInsideAValue) {
    PasswordMasker m;
    EXPECT_EQ(m.Feed("<user pass"), "<user pass");
    EXPECT_EQ(m.Feed("word=\"s"), "word=\"*");
    EXPECT_EQ(m.HeldBytes(), 0u);
    const std::string wide = Wide("<u password=\"s\"/>", 2, false, false);
    PasswordMasker w;
    EXPECT_EQ(w.Feed(wide.substr(0, 27)), wide.substr(0, 26));  // the 's' unit's first byte waits
    EXPECT_EQ(w.HeldBytes(), 1u);
    EXPECT_EQ(w.Feed(wide.substr(27)), std::string("*\0", 2) + wide.substr(28));
    PasswordMasker cut;
    EXPECT_EQ(cut.Feed(wide.substr(0, 27)), wide.substr(0, 26));
    EXPECT_EQ(cut.Flush(), "*");  // the value never ended: what came of it is masked
}

TEST(PasswordMasker, AWholeMessageNamesItsMaskedRanges) {
    const MaskedMessage m = MaskPasswordValues("<u password='ab' x='1' Password=\"cde\"/>");
    EXPECT_EQ(m.bytes, "<u password='**' x='1' Password=\"***\"/>");
    ASSERT_EQ(m.masked.size(), 2u);
    EXPECT_EQ(m.masked[0], std::make_pair(std::size_t{13}, std::size_t{15}));
    EXPECT_EQ(m.masked[1], std::make_pair(std::size_t{33}, std::size_t{36}));
}

// Text a masker finds hard: names, blanks and signs in every order, the
// declaration's parts, heads that end messages, bytes no encoding reads.
std::string RandomText(std::mt19937& rng) {
    static const std::vector<std::string> pieces = {
        "password",
        "PassWord",
        "xpassword",
        "new-password",
        "passwor",
        "encoding",
        "xencoding",
        "<?xml",
        "?>",
        "?",
        " ",
        "  ",
        "\t",
        "\r\n",
        "=",
        "==",
        "\"",
        "'",
        "x",
        "id",
        "<u ",
        "/>",
        ">",
        "<",
        "&amp;",
        "s3cret",
        "12345678901",
        std::string(1, '\0'),
        "\xff\xfe",
        "\xc3\xa9",
        "UTF-7",
        "SCSU",
        "UTF-16",
        " password='",
        "<?xml encoding='UTF-7'",
        "<?xml xencoding='SCSU'",
        "<?xml version='1' encoding = \"UTF-16\"?>",
        "POST /xmlrq HTTP/1.1\r\nContent-Length: 30\r\n\r\n",
        "POST /xmlrq HTTP/1.1\r\nContent-Type: text/xml; charset=UTF-7\r\nContent-Length: "
        "9\r\n\r\n",
        std::string(40, ' ') + "\n"};
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> count(1, 60);
    std::string text;
    for (int n = count(rng); n > 0; --n) {
        text += pieces[pick(rng)];
    }
    // As is, or each byte widened to a UTF-16 or UTF-32 unit, behind 0 to 3 stray bytes.
    const int form = std::uniform_int_distribution<int>(0, 4)(rng);
    if (form > 0) {
        const int width = form <= 2 ? 2 : 4;
        text = std::string(static_cast<std::size_t>(rng() % 4), 'q') +
               Wide(text, width, form % 2 == 0, rng() % 2 == 0);
    }
    return text;
}

// The stepping from sign to sign is a shortcut of reading every unit: both
// give out the same bytes at the same time, hold the same and find the same
// secrets, however the bytes are cut.
TEST(PasswordMasker, SteppingFromSignToSignReadsAsEveryUnit) {
    std::mt19937 rng(20261226);
    for (int round = 0; round < 4000; ++round) {
        const std::string text = RandomText(rng);
        SCOPED_TRACE(::testing::PrintToString(text));
        PasswordMasker fast;
        PasswordMasker slow = PasswordMasker::UnitByUnit();
        const std::size_t most = 1 + rng() % 64;
        for (std::size_t from = 0; from < text.size();) {
            const std::size_t n = 1 + rng() % most;
            const std::string_view piece = std::string_view(text).substr(from, n);
            ASSERT_EQ(fast.Feed(piece), slow.Feed(piece)) << "piece at " << from;
            ASSERT_EQ(fast.HeldBytes(), slow.HeldBytes());
            from += n;
        }
        ASSERT_EQ(fast.Flush(), slow.Flush());
        const std::vector<SentSecret> found = fast.TakeSecrets();
        const std::vector<SentSecret> expected = slow.TakeSecrets();
        ASSERT_EQ(found.size(), expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].bytes, expected[i].bytes);
            EXPECT_EQ(found[i].unitWidth, expected[i].unitWidth);
            EXPECT_EQ(found[i].bigEndian, expected[i].bigEndian);
        }
    }
}

// Where the stepping has its own ends: a name, the blanks after it or "<?xml"
// cut by a read, a sign first or last in a read, a name longer than 8.
TEST(PasswordMasker, SignsAtTheEndsOfAReadAreMaskedAtEverySplit) {
    const std::string blanks(300, ' ');
    const struct {
        const char* name;
        std::string sent;
        std::string recorded;
    } cases[] = {
        {"long blanks before '='", "<u password" + blanks + "=" + blanks + "'ab'/>",
         "<u password" + blanks + "=" + blanks + "'**'/>"},
        {"a name of 9 ends in password", "<u xpassword='ab' id='1'/>",
         "<u xpassword='**' id='1'/>"},
        {"an attribute before it", "<u a='1' b = \"2\" password='ab'/>",
         "<u a='1' b = \"2\" password='**'/>"},
        {"a sign in a value before it", "<u a='x=y?z' password='ab'/>",
         "<u a='x=y?z' password='**'/>"},
        {"a name of 9 is no encoding", "<?xml xencoding='UTF-7'?><u password='ab'/>",
         "<?xml xencoding='UTF-7'?><u password='**'/>"},
        {"a name kept after its value's quote", "<u password='ab'=cd id='1'/>",
         "<u password='**'=** id='1'/>"},
        {"a name kept after an unquoted value", "<u password=ab =cd id='1'/>",
         "<u password=** =** id='1'/>"},
        {"encoding after the declaration",
         "<?xml version='1.0'?><u encoding='UTF-7' password='ab'/>",
         "<?xml version='1.0'?><u encoding='UTF-7' password='**'/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.sent.size(), c.recorded.size());
        EXPECT_EQ(MaskPasswordValues(c.sent).bytes, c.recorded);
        for (std::size_t cut = 1; cut < c.sent.size(); ++cut) {
            ASSERT_EQ(FeedCut(c.sent, {cut}, "\x7f\x7e"), c.recorded) << "cut at " << cut;
            ASSERT_EQ(FeedCut(c.sent, {cut / 2, cut}, "\x7f\x7e"), c.recorded) << "cut at " << cut;
        }
    }
}

// A read longer than the piece the views take at once (64 KiB) is cut by the
// masker itself: a value across such a cut, in UTF-8 and behind a stray byte
// in UTF-16, is masked as anywhere.
TEST(PasswordMasker, AValueAcrossALongReadsPiecesIsMasked) {
    const std::string sent = "<u password='s3cret'/>";
    const std::string recorded = "<u password='******'/>";
    for (std::size_t before = 65536 - sent.size(); before <= 65536; ++before) {
        std::string filler;
        while (filler.size() < before) {
            filler += "<a/>";
        }
        filler.resize(before, ' ');
        EXPECT_EQ(MaskPasswordValues(filler + sent).bytes, filler + recorded) << before;
        std::string wide(1, 'q');
        wide += Wide(filler.substr(0, before / 2) + sent, 2, false, false);
        std::string wideRecorded(1, 'q');
        wideRecorded += Wide(filler.substr(0, before / 2) + recorded, 2, false, false);
        EXPECT_EQ(MaskPasswordValues(wide).bytes, wideRecorded) << before;
    }
}

}  // namespace
}  // namespace kyr
