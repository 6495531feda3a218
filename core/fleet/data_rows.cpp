#include "fleet/data_rows.h"

namespace kyr {
namespace {

struct CsvRecord {
    std::vector<std::string> fields;
    int line = 0;
};

// The records of a CSV text, or the line where a quoted field never closed.
std::vector<CsvRecord> SplitCsv(std::string_view text, std::optional<std::string>& error) {
    std::vector<CsvRecord> records;
    CsvRecord record;
    std::string field;
    int line = 1;
    record.line = 1;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                line += c == '\n' ? 1 : 0;
                field += c;
            }
            continue;
        }
        if (c == '"' && field.empty()) {
            quoted = any = true;
        } else if (c == ',') {
            record.fields.push_back(std::move(field));
            field.clear();
            any = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            if (any || !field.empty()) {
                record.fields.push_back(std::move(field));
                records.push_back(std::move(record));
            }
            field.clear();
            record = CsvRecord{};
            record.line = ++line;
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (quoted) {
        error = "line " + std::to_string(record.line) + ": a quoted field is not closed";
        return {};
    }
    if (any || !field.empty()) {
        record.fields.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace

DataRows ParseDataRows(std::string_view text) {
    DataRows data;
    std::vector<CsvRecord> records = SplitCsv(text, data.error);
    if (data.error) {
        return data;
    }
    if (records.empty()) {
        data.error = "line 1: no header row of variable names";
        return data;
    }
    for (const std::string& name : records.front().fields) {
        if (!IsVariableName(name)) {
            data.error = "line 1: '" + name + "' is not a variable name (letters, digits, _)";
            return data;
        }
        data.columns.push_back(name);
    }
    for (std::size_t r = 1; r < records.size(); ++r) {
        if (records[r].fields.size() != data.columns.size()) {
            data.error = "line " + std::to_string(records[r].line) + ": " +
                         std::to_string(records[r].fields.size()) + " fields, the header has " +
                         std::to_string(data.columns.size());
            data.rows.clear();
            return data;
        }
        Variables row;
        for (std::size_t c = 0; c < data.columns.size(); ++c) {
            row[data.columns[c]] = records[r].fields[c];
        }
        data.rows.push_back(std::move(row));
    }
    return data;
}

}  // namespace kyr
