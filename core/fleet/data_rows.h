#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fleet/variables.h"

namespace kyr {

struct DataRows {
    std::vector<std::string> columns;
    std::vector<Variables> rows;
    std::optional<std::string> error;  // "line N: what is wrong"
};

// A --data file: CSV as RFC 4180 writes it (a header row of variable names,
// then one row per run of the plan; fields in double quotes may hold commas,
// quotes doubled and line breaks; CRLF or LF). Every row has the header's
// number of fields.
DataRows ParseDataRows(std::string_view text);

}  // namespace kyr
