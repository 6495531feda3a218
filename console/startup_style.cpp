#include "console/startup_style.h"

#include <QApplication>
#include <QString>
#include <cstring>

namespace kyr {
namespace {

constexpr const char* kClassicStyle = "windows";

bool StyleAskedInEnvironment() {
    // Qt ignores an empty override, and so does the console.
    return !qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE");
}

// Whether the command line names a style as Qt reads it: "-style NAME",
// "-style=NAME", with one dash or two.
bool StyleAskedOnCommandLine(int argc, const char* const argv[]) {
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (word == nullptr || word[0] != '-') {
            continue;
        }
        if (word[1] == '-') {
            ++word;  // Qt takes --style as it takes -style
        }
        if (std::strncmp(word, "-style=", 7) == 0 ||
            (std::strcmp(word, "-style") == 0 && i + 1 < argc)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void ChooseStartupStyle(int argc, const char* const argv[]) {
    if (StyleAskedInEnvironment() || StyleAskedOnCommandLine(argc, argv)) {
        return;
    }
    // Before the application object: made afterwards, the application would
    // first build the platform's default style and its palette, then drop them.
    QApplication::setStyle(QString::fromLatin1(kClassicStyle));
}

}  // namespace kyr
