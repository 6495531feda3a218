#pragma once

#include <string>

#include "fleet/variables.h"
#include "plan/plan_parser.h"

namespace kyr {

// One step of a plan as one device runs it: its line with the device's (and
// its data row's) values put in for ${NAME}, then read as a plan line, so a
// variable works in every argument: splice rows, numbers, times, texts.
//
// A value is text inside one step: one with a line break is an error (one
// line is one step), and so is one that would make the line another kind of
// step. The step keeps the text as the plan wrote it, for its reports. The
// error ("unknown variable ${X}", or what is wrong with the line as it
// reads with the values in) names no line: the caller adds it.
ParsedLine PlanStepFor(const PlanStep& step, const Variables& variables,
                       const ServiceNames& services);

}  // namespace kyr
