#include "kyr/run_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace kyr {
namespace {

// `text` as one word of a shell command line.
std::string ShellWord(const std::string& text) {
    std::string word(1, '\'');
    for (const char c : text) {
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return word + '\'';
}

// What bash offers after "kyr run --<TAB>", with the package's completion and
// the kyr just built first on PATH.
std::set<std::string> CompletedOptions() {
    const std::string script =
        "PATH=" + ShellWord(KYR_BIN_DIR) + ":\"$PATH\"; source " +
        ShellWord(BASH_COMPLETION_SCRIPT) + " && source " + ShellWord(KYR_COMPLETION) +
        " && COMP_WORDS=(kyr run --) COMP_CWORD=2 COMP_LINE='kyr run --' COMP_POINT=10 && "
        "_kyr kyr -- run && printf '%s\\n' \"${COMPREPLY[@]}\"";
    std::set<std::string> words;
    FILE* out = ::popen(("bash -c " + ShellWord(script)).c_str(), "r");
    if (out == nullptr) {
        return words;
    }
    char line[256];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        std::string word(line);
        while (!word.empty() && (word.back() == '\n' || word.back() == '\r')) {
            word.pop_back();
        }
        words.insert(word);
    }
    ::pclose(out);
    return words;
}

TEST(RunOptions, TheCompletionOffersEveryOptionOfTheParser) {
    const std::set<std::string> offered = CompletedOptions();
    ASSERT_FALSE(offered.empty()) << "bash offered nothing (is bash-completion installed?)";
    const QList<QCommandLineOption> table = RunOptionTable();
    ASSERT_GE(table.size(), 25) << "the soak and fleet options are part of the table";
    for (const QCommandLineOption& option : table) {
        EXPECT_FALSE(option.description().isEmpty()) << option.names().constFirst().toStdString();
        for (const QString& name : option.names()) {
            if (name.size() > 1) {  // the completion offers the long names
                EXPECT_TRUE(offered.count("--" + name.toStdString()))
                    << "--" << name.toStdString() << " is not completed";
            }
        }
    }
}

}  // namespace
}  // namespace kyr
