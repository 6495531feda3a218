#pragma once

#include <span>

class QWidget;

namespace kyr {

struct AccessibleWords {
    const char* objectName;
    const char* name;  // nullptr: the control's own text is its name
    const char* description;
};

// The table itself, for the tests that check it against the window.
std::span<const AccessibleWords> ExchangesAccessibleWords();

// What assistive technology says for each control of the Exchanges window:
// a name as the control's caption reads and a description of what it holds
// or does, with its keys. One table, so that a screen reader's words are
// reviewed in one place. Labels whose text changes (the record count, the
// round trip, the result of a find) keep their text as their name, so that
// each change is announced as a new name; they get a description only.
void NameExchangesControls(QWidget& window);

}  // namespace kyr
