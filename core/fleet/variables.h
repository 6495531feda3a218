#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kyr {

// A device's or a data row's variables: NAME -> value.
using Variables = std::map<std::string, std::string>;

struct Expanded {
    std::string text;
    std::optional<std::string> error;  // "unknown variable ${X}"
};

enum class VariableUse {
    AsIs,     // step arguments: the value as written
    XmlText,  // send files: the value escaped, so it cannot change the XML's structure
};

// Replaces each ${NAME} (NAME letters, digits and '_', not starting with a
// digit) by its value; "$${" stands for a literal "${". An unknown name is an
// error, so a typing mistake never sends "${SERVCE}" to a device.
Expanded ExpandVariables(std::string_view text, const Variables& variables, VariableUse use);

// The KEY=VALUE words at the end of a devices-file line (after the address
// and the firmware) taken off `rest` into `variables`. The error names a word
// that has '=' but no variable name before it, or a name given twice.
std::optional<std::string> TakeLineVariables(std::string_view& rest, Variables& variables);

// A variable name as ${NAME} accepts it.
bool IsVariableName(std::string_view name);

}  // namespace kyr
