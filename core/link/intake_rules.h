#pragma once

#include <string>
#include <string_view>

#include "link/session_values.h"

namespace kyr {

// What a received text says, read from its raw bytes (NUL bytes included).
// Keys are exact, case-sensitive substrings; only their first occurrence counts.

// The text between the first double quote and the next one. No quote: empty.
// No closing quote: everything after the opening quote.
std::string ExtractQuotedValue(std::string_view text);

// ExtractQuotedValue of the received text from the first "response id=" to its
// end; empty when the key is absent.
std::string ResponseIdOf(std::string_view received);

enum class AnswerKind {
    Other,        // "G1004", any other id, an empty id
    Login,        // "G1000"
    GroomAllIn,   // "G1002"
    GroomAllOut,  // "G1003"
};

AnswerKind ClassifyResponseId(std::string_view responseId);

// The session update of a login answer: the session id is emptied, then set
// from "session sid=" when present; the manager id is emptied, then set from
// "manager-id=" when present, and only then the farmer id becomes the manager id
// (without the key the farmer id keeps its value).
void ApplyLoginAnswer(std::string_view received, SessionValues& session);

}  // namespace kyr
