#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "soak/soak_expectation.h"
#include "splice/sweep_cursor.h"

namespace kyr {

enum class StepKind {
    Login,
    Logout,
    SpliceAllIn,
    SpliceAllOut,
    Mux,
    Send,
    ExpectId,
    ExpectStatus,
    ExpectContains,
    ExpectLacks,
    ExpectXPath,
    ExpectWithin,
    Wait,
    Connect,
    Close,
    // Soak runs (core/soak/soak_steps.h): loops, rates, end-of-run checks.
    Repeat,
    For,
    Every,
    End,
    ExpectSoak,
};

// The small XPath a plan may ask about: element names from the document
// element down, and at most one attribute at the end ("/response/@status").
struct XPathQuery {
    std::vector<std::string> elements;
    std::string attribute;  // empty: the last element's text
    bool compare = false;   // "PATH = VALUE" rather than "PATH" exists
    std::string value;
};

// One line of a plan, already checked. Only the members its kind uses are set.
struct PlanStep {
    int line = 0;
    std::string text;  // the line as written, trimmed, for reports
    StepKind kind = StepKind::Login;
    std::vector<SpliceRow> rows;  // splice: service numbers 1..8
    int number = 0;               // mux button 1..4, milliseconds of wait and within
    std::string argument;         // id, status, text, file path
    XPathQuery xpath;
    std::int64_t count = 0;   // repeat N
    std::int64_t micros = 0;  // for, every
    SoakExpectation soak;     // expect p99 groom < 5ms, expect errors < 0.1%
};

// True for the steps that send a request and wait for its answer.
bool StepSends(StepKind kind);

}  // namespace kyr
