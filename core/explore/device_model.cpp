#include "explore/device_model.h"

namespace kyr::explore {
namespace {

std::string Rows(const std::vector<SpliceRow>& rows) {
    std::string text;
    for (const SpliceRow& r : rows) {
        text += ' ';
        text += std::to_string(r.source);
        text += '>';
        text += std::to_string(r.dest);
    }
    return text;
}

// Written piece by piece: GCC 12 warns wrongly of an overlap in
// "literal" + std::to_string(...) at -O3.
std::string Line(std::string_view head, const std::string& tail) {
    std::string line(head);
    line += tail;
    return line;
}

std::string StatusIn(bool sessionOpen) {
    return sessionOpen ? "ok" : "error";
}

}  // namespace

std::vector<std::string> Operation::PlanLines() const {
    switch (kind) {
        case Kind::Login:
            return {"login"};
        case Kind::Logout:
            return {"logout"};
        case Kind::SpliceAllIn:
            return {Line("splice all-in", Rows(rows))};
        case Kind::SpliceAllOut:
            return {Line("splice all-out", Rows(rows))};
        case Kind::Mux:
            return {Line("mux ", std::to_string(number))};
        case Kind::Reconnect:
            return {"close", "connect"};
        case Kind::Wait:
            return {Line("wait ", std::to_string(number))};
        case Kind::Pieces:
            return {Line("pieces ", std::to_string(number))};
    }
    return {};
}

std::vector<Expectation> DeviceModel::Expect(const Operation& op) const {
    using Kind = Operation::Kind;
    switch (op.kind) {
        case Kind::Login:
            return {{"G1000", "ok", true}};
        case Kind::Logout:
            return {{"G1004", StatusIn(sessionOpen_), false}};
        case Kind::SpliceAllIn:
            return {{"G1002", StatusIn(sessionOpen_), false}};
        case Kind::SpliceAllOut:
            return {{"G1003", StatusIn(sessionOpen_), false}};
        case Kind::Mux:
            return {{"G1099", StatusIn(sessionOpen_), false}};
        case Kind::Reconnect:
        case Kind::Wait:
        case Kind::Pieces:
            break;
    }
    return {};
}

void DeviceModel::Apply(const Operation& op) {
    using Kind = Operation::Kind;
    if (op.kind == Kind::Login) {
        sessionOpen_ = true;
    } else if (op.kind == Kind::Logout) {
        sessionOpen_ = false;
    }
}

std::vector<std::string> CheckedPlanLines(const Operation& op, const DeviceModel& model) {
    std::vector<std::string> lines = op.PlanLines();
    for (const Expectation& e : model.Expect(op)) {
        lines.push_back(Line("expect id ", e.id));
        lines.push_back(Line("expect status ", e.status));
        if (e.opensSession) {
            lines.push_back("expect contains session sid=");
        }
    }
    return lines;
}

std::string PlanText(const std::vector<Operation>& ops, const std::vector<std::string>& comments) {
    std::string text;
    for (const std::string& c : comments) {
        text += "# ";
        text += c;
        text += '\n';
    }
    DeviceModel model;
    for (const Operation& op : ops) {
        for (const std::string& line : CheckedPlanLines(op, model)) {
            text += line;
            text += '\n';
        }
        model.Apply(op);
    }
    return text;
}

}  // namespace kyr::explore
