#include "explore/device_model.h"

#include "explore/raw_bodies.h"
#include "text/text_rules.h"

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

// A plan value in double quotes, so that one with quotes of its own at
// both ends reads back whole.
std::string QuotedValue(const std::string& value) {
    std::string quoted(1, '"');
    quoted += value;
    quoted += '"';
    return quoted;
}

// The three ids of a splice's end as the answer's attributes name them.
void AddIds(Expectation& e, const std::string& element, const char* const (&names)[3],
            const std::string (&ids)[3]) {
    for (std::size_t i = 0; i < 3; ++i) {
        e.values.emplace_back(Line(element + "/@", names[i]), TrimSpaces(ids[i]));
    }
}

constexpr const char* kOutputNames[3] = {"gige-output-line", "gige-output-mux", "output-program"};
constexpr const char* kInputNames[3] = {"gige-input-line", "gige-input-mux", "input-program"};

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
        case Kind::Send:
            return {Line("send ", file.empty() ? std::string(RawBodyName(number)) : file)};
    }
    return {};
}

// A sweep is answered row by row; a plan looks at the last row's answer.
// All Out splices a destination back to its own input.
Expectation DeviceModel::Groom(const Operation& op) const {
    const bool allOut = op.kind == Operation::Kind::SpliceAllOut;
    Expectation e{allOut ? "G1003" : "G1002", StatusIn(sessionOpen_), false, {}, {}};
    if (!sessionOpen_ || op.rows.empty()) {
        return e;
    }
    const SpliceRow& row = op.rows.back();
    const typService& source =
        inputs_.services[static_cast<std::size_t>((allOut ? row.dest : row.source) - 1)];
    const typService& dest = inputs_.services[static_cast<std::size_t>(row.dest - 1)];
    const std::string mirror[3] = {source.MirrorInputLineId, source.MirrorInputMuxId,
                                   source.MirrorInputPgmId};
    const bool mirrorBlank = TrimSpaces(mirror[0]).empty() || TrimSpaces(mirror[1]).empty() ||
                             TrimSpaces(mirror[2]).empty();
    if (source.MirrorEnable && mirrorBlank) {
        e.status.clear();  // a redundancy block with empty ids: the answer is open
        return e;
    }
    AddIds(e, "/response/splice", kOutputNames,
           {dest.OutputLineId, dest.OutputMuxId, dest.OutputPgmId});
    AddIds(e, "/response/splice/primary", kInputNames,
           {source.InputLineId, source.InputMuxId, source.InputPgmId});
    if (source.MirrorEnable) {
        AddIds(e, "/response/splice/redundancy", kInputNames, mirror);
    } else {
        e.lacks.emplace_back("<redundancy");
    }
    return e;
}

std::vector<Expectation> DeviceModel::Expect(const Operation& op) const {
    using Kind = Operation::Kind;
    switch (op.kind) {
        case Kind::Login:
            return {{"G1000", "ok", true, {}, {}}};
        case Kind::Logout:
            return {{"G1004", StatusIn(sessionOpen_), false, {}, {}}};
        case Kind::SpliceAllIn:
        case Kind::SpliceAllOut:
            return {Groom(op)};
        case Kind::Mux:
            return {{"G1099", StatusIn(sessionOpen_), false, {}, {}}};
        case Kind::Send:
            return {RawBodyExpectation(op.number, inputs_.passwordEmpty)};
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
    } else if (op.kind == Kind::Send) {
        sessionOpen_ = RawBodyOpensSession(op.number, inputs_.passwordEmpty).value_or(sessionOpen_);
    }
}

std::vector<std::string> CheckedPlanLines(const Operation& op, const DeviceModel& model) {
    std::vector<std::string> lines = op.PlanLines();
    for (const Expectation& e : model.Expect(op)) {
        if (!e.id.empty()) {
            lines.push_back(Line("expect id ", e.id));
        }
        if (!e.status.empty()) {
            lines.push_back(Line("expect status ", e.status));
        }
        if (e.opensSession) {
            lines.push_back("expect contains session sid=");
        }
        for (const auto& [path, value] : e.values) {
            lines.push_back(Line("expect xpath ", path + " = " + QuotedValue(value)));
        }
        for (const std::string& text : e.lacks) {
            lines.push_back(Line("expect lacks ", text));
        }
    }
    return lines;
}

std::string PlanText(const std::vector<Operation>& ops, const ModelInputs& inputs,
                     const std::vector<std::string>& comments) {
    std::string text;
    for (const std::string& c : comments) {
        text += "# ";
        text += c;
        text += '\n';
    }
    DeviceModel model(inputs);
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
