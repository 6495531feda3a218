#include "fleet/variables.h"

#include "text/xml_escape.h"

namespace kyr {
namespace {

// Safe in element text and in attributes of either quote.
std::string XmlSafe(std::string_view value) {
    std::string out;
    for (const char c : EscapeXmlAttribute(value)) {
        out += c == '\'' ? std::string("&apos;") : std::string(1, c);
    }
    return out;
}

}  // namespace

bool IsVariableName(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) {
        return false;
    }
    for (const char c : name) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> TakeLineVariables(std::string_view& rest, Variables& variables) {
    while (true) {
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) {
            rest.remove_suffix(1);
        }
        const std::size_t blank = rest.find_last_of(" \t");
        const std::size_t start = blank == std::string_view::npos ? 0 : blank + 1;
        const std::string_view word = rest.substr(start);
        const std::size_t eq = word.find('=');
        if (word.empty() || eq == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string name(word.substr(0, eq));
        if (!IsVariableName(name)) {
            std::string error(1, '\'');
            error.append(word);
            error += "' is not NAME=VALUE with a variable name";
            return error;
        }
        if (!variables.emplace(name, std::string(word.substr(eq + 1))).second) {
            return "the variable " + name + " is given twice";
        }
        rest = rest.substr(0, start);
    }
}

Expanded ExpandVariables(std::string_view text, const Variables& variables, VariableUse use) {
    Expanded out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t dollar = text.find('$', at);
        if (dollar == std::string_view::npos) {
            out.text += text.substr(at);
            break;
        }
        out.text += text.substr(at, dollar - at);
        if (text.substr(dollar, 3) == "$${") {
            out.text += "${";
            at = dollar + 3;
            continue;
        }
        const std::size_t close = text.find('}', dollar);
        if (text.substr(dollar, 2) != "${" || close == std::string_view::npos ||
            !IsVariableName(text.substr(dollar + 2, close - dollar - 2))) {
            out.text += '$';
            at = dollar + 1;
            continue;
        }
        const std::string name(text.substr(dollar + 2, close - dollar - 2));
        const auto found = variables.find(name);
        if (found == variables.end()) {
            out.error = "unknown variable ${" + name + "}";
            return out;
        }
        out.text += use == VariableUse::XmlText ? XmlSafe(found->second) : found->second;
        at = close + 1;
    }
    return out;
}

}  // namespace kyr
