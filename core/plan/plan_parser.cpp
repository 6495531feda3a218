#include "plan/plan_parser.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "fleet/variables.h"
#include "soak/soak_steps.h"

namespace kyr {
namespace {

// Milliseconds a wait or a within may name: an hour, so a typo never stalls CI for days.
constexpr int kMaxMilliseconds = 3'600'000;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// The next word (up to a blank, double-quoted parts kept whole with their
// quotes); `rest` moves past it.
std::string_view NextWord(std::string_view& rest) {
    rest = Trim(rest);
    std::size_t end = 0;
    bool quoted = false;
    while (end < rest.size() && (quoted || !IsBlank(rest[end]))) {
        quoted ^= rest[end] == '"';
        ++end;
    }
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

// A text written with or without surrounding double quotes; the quotes let a
// text start or end with blanks.
std::string Unquote(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    return std::string(text);
}

std::string Quoted(std::string_view text) {
    // Appended piece by piece: GCC 12 warns falsely on "x" + std::string(...).
    std::string out(1, '\'');
    out.append(text);
    out += '\'';
    return out;
}

std::optional<int> ParseCount(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// "250ms" or "250": 0 .. one hour.
std::optional<int> ParseMilliseconds(std::string_view text) {
    if (text.size() > 2 && text.substr(text.size() - 2) == "ms") {
        text.remove_suffix(2);
    }
    const auto value = ParseCount(text);
    if (!value || *value < 0 || *value > kMaxMilliseconds) {
        return std::nullopt;
    }
    return value;
}

bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == ':';
}

bool IsXmlName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), IsNameChar) &&
           !(name.front() >= '0' && name.front() <= '9') && name.front() != '-' &&
           name.front() != '.';
}

using LineResult = ParsedLine;

LineResult Fail(std::string message) {
    return LineResult{std::nullopt, std::move(message)};
}

LineResult Done(PlanStep step) {
    return LineResult{std::move(step), {}};
}

class LineParser {
  public:
    LineParser(const ServiceNames& services, PlanStep step, std::string_view rest)
        : m_services(services), m_step(std::move(step)), m_rest(rest) {}

    LineResult Parse(std::string_view keyword) {
        if (keyword == "login" || keyword == "logout" || keyword == "connect" ||
            keyword == "close") {
            return Bare(keyword);
        }
        if (keyword == "splice") {
            return Splice();
        }
        if (keyword == "mux") {
            return Mux();
        }
        if (keyword == "send") {
            return Send();
        }
        if (keyword == "wait") {
            return Wait();
        }
        if (keyword == "pieces") {
            return Pieces();
        }
        if (auto soak = ParseSoakStep(keyword, m_rest, m_step)) {
            return soak->empty() ? Done(m_step) : Fail(std::move(*soak));
        }
        if (keyword == "expect") {
            return Expect();
        }
        return Fail(
            "unknown step " + Quoted(keyword) +
            " (steps: login, logout, splice, mux, send, expect, wait, pieces, connect, close)");
    }

  private:
    LineResult Bare(std::string_view keyword) {
        m_step.kind = keyword == "login"     ? StepKind::Login
                      : keyword == "logout"  ? StepKind::Logout
                      : keyword == "connect" ? StepKind::Connect
                                             : StepKind::Close;
        if (!Trim(m_rest).empty()) {
            return Fail(std::string(keyword) + " takes nothing after it, not " +
                        Quoted(Trim(m_rest)));
        }
        return Done(std::move(m_step));
    }

    LineResult Splice() {
        const std::string_view direction = NextWord(m_rest);
        if (direction != "all-in" && direction != "all-out") {
            return Fail("splice is 'splice all-in ROWS' or 'splice all-out ROWS', not " +
                        Quoted(direction));
        }
        m_step.kind = direction == "all-in" ? StepKind::SpliceAllIn : StepKind::SpliceAllOut;
        for (std::string_view row = NextWord(m_rest); !row.empty(); row = NextWord(m_rest)) {
            if (m_step.rows.size() == static_cast<std::size_t>(kServiceCount)) {
                return Fail("a splice has at most 8 rows");
            }
            std::string error = AddRow(row);
            if (!error.empty()) {
                return Fail(std::move(error));
            }
        }
        if (m_step.rows.empty()) {
            return Fail("splice " + std::string(direction) + " needs at least one row SOURCE>DEST");
        }
        return Done(std::move(m_step));
    }

    std::string AddRow(std::string_view row) {
        std::size_t arrow = std::string_view::npos;
        bool quoted = false;
        for (std::size_t i = 0; i < row.size() && arrow == std::string_view::npos; ++i) {
            quoted ^= row[i] == '"';
            if (!quoted && row[i] == '>') {
                arrow = i;
            }
        }
        if (arrow == std::string_view::npos) {
            return "a splice row is SOURCE>DEST, not " + Quoted(row);
        }
        const auto source = Service(Unquote(row.substr(0, arrow)));
        const auto dest = Service(Unquote(row.substr(arrow + 1)));
        if (!source || !dest) {
            const std::string unknown =
                Unquote(!source ? row.substr(0, arrow) : row.substr(arrow + 1));
            return "unknown service " + Quoted(unknown) + " in splice row " + Quoted(row) +
                   " (services are 1 to 8 or their names)";
        }
        m_step.rows.push_back(SpliceRow{*source, *dest});
        return {};
    }

    std::optional<int> Service(const std::string& text) const {
        if (const auto number = ParseCount(text)) {
            if (*number >= 1 && *number <= kServiceCount) {
                return number;
            }
            return std::nullopt;
        }
        for (int n = 0; n < kServiceCount; ++n) {
            if (!text.empty() && SameName(text, m_services[static_cast<std::size_t>(n)])) {
                return n + 1;
            }
        }
        return std::nullopt;
    }

    LineResult Mux() {
        const std::string_view button = NextWord(m_rest);
        const auto number = ParseCount(button);
        if (!number || *number < 1 || *number > 4 || !Trim(m_rest).empty()) {
            return Fail("mux takes a button 1, 2, 3 or 4, not " + Quoted(Trim(button)));
        }
        m_step.kind = StepKind::Mux;
        m_step.number = *number;
        return Done(std::move(m_step));
    }

    LineResult Send() {
        m_step.kind = StepKind::Send;
        m_step.argument = Unquote(Trim(m_rest));
        if (m_step.argument.empty()) {
            return Fail("send needs a file holding the request body");
        }
        return Done(std::move(m_step));
    }

    LineResult Wait() {
        const std::string_view amount = NextWord(m_rest);
        const auto ms = ParseMilliseconds(amount);
        if (!ms || !Trim(m_rest).empty()) {
            return Fail("wait takes milliseconds from 0 to 3600000 (like 'wait 500'), not " +
                        Quoted(amount));
        }
        m_step.kind = StepKind::Wait;
        m_step.number = *ms;
        return Done(std::move(m_step));
    }

    LineResult Pieces() {
        const std::string_view amount = NextWord(m_rest);
        int n = 0;
        const auto [end, ec] = std::from_chars(amount.data(), amount.data() + amount.size(), n);
        if (ec != std::errc() || end != amount.data() + amount.size() || n < 1 || n > kMaxPieces ||
            !Trim(m_rest).empty()) {
            return Fail("pieces takes a number from 1 to " + std::to_string(kMaxPieces) +
                        " (like 'pieces 8'), not " + Quoted(amount));
        }
        m_step.kind = StepKind::Pieces;
        m_step.number = n;
        return Done(std::move(m_step));
    }

    LineResult Expect() {
        const std::string_view what = NextWord(m_rest);
        if (what == "id" || what == "status") {
            return ExpectWord(what == "id" ? StepKind::ExpectId : StepKind::ExpectStatus, what);
        }
        if (what == "contains" || what == "lacks") {
            m_step.kind = what == "contains" ? StepKind::ExpectContains : StepKind::ExpectLacks;
            m_step.argument = Unquote(Trim(m_rest));
            if (m_step.argument.empty()) {
                return Fail("expect " + std::string(what) + " needs a text");
            }
            return Done(std::move(m_step));
        }
        if (what == "xpath") {
            return ExpectXPath();
        }
        if (what == "within") {
            const std::string_view amount = NextWord(m_rest);
            const auto ms = ParseMilliseconds(amount);
            if (!ms || *ms == 0 || !Trim(m_rest).empty()) {
                return Fail("expect within takes milliseconds (like 'expect within 250ms'), not " +
                            Quoted(amount));
            }
            m_step.kind = StepKind::ExpectWithin;
            m_step.number = *ms;
            return Done(std::move(m_step));
        }
        return Fail("unknown expectation " + Quoted(what) +
                    " (expect id, status, contains, lacks, xpath, within)");
    }

    LineResult ExpectWord(StepKind kind, std::string_view what) {
        // A quoted empty word ("") is no word: an id or a status is never empty.
        const std::string word = Unquote(NextWord(m_rest));
        if (word.empty() || !Trim(m_rest).empty()) {
            return Fail("expect " + std::string(what) + " takes one word");
        }
        m_step.kind = kind;
        m_step.argument = word;
        return Done(std::move(m_step));
    }

    LineResult ExpectXPath() {
        std::string_view rest = Trim(m_rest);
        const auto equals = rest.find('=');
        std::string_view path = Trim(rest.substr(0, equals));
        m_step.kind = StepKind::ExpectXPath;
        if (equals != std::string_view::npos) {
            m_step.xpath.compare = true;
            m_step.xpath.value = Unquote(Trim(rest.substr(equals + 1)));
        }
        std::string error = ReadPath(path);
        if (!error.empty()) {
            return Fail(std::move(error));
        }
        return Done(std::move(m_step));
    }

    std::string ReadPath(std::string_view path) {
        const std::string usage =
            "expect xpath takes /element/.../@attribute [= VALUE], not " + Quoted(path);
        if (path.size() < 2 || path.front() != '/') {
            return usage;
        }
        path.remove_prefix(1);
        while (!path.empty()) {
            const auto slash = path.find('/');
            const std::string_view part = path.substr(0, slash);
            const bool last = slash == std::string_view::npos;
            if (last && part.size() > 1 && part.front() == '@' && IsXmlName(part.substr(1))) {
                m_step.xpath.attribute = std::string(part.substr(1));
            } else if (IsXmlName(part)) {
                m_step.xpath.elements.emplace_back(part);
            } else {
                return usage;
            }
            path.remove_prefix(last ? path.size() : slash + 1);
            if (!last && path.empty()) {
                return usage;
            }
        }
        return m_step.xpath.elements.empty() ? usage : std::string();
    }

    const ServiceNames& m_services;
    PlanStep m_step;
    std::string_view m_rest;
};

LineResult ParseLine(std::string_view line, int number, const ServiceNames& services) {
    std::string_view rest = Trim(line);
    if (rest.empty() || rest.front() == '#') {
        return {};
    }
    PlanStep step;
    step.line = number;
    step.text = std::string(rest);
    const std::string_view keyword = NextWord(rest);
    return LineParser(services, std::move(step), rest).Parse(keyword);
}

bool NamesVariable(std::string_view text) {
    return ExpandVariables(text, Variables(), VariableUse::AsIs).error.has_value();
}

// The kind of a line whose arguments wait for its variables, from the words
// that choose it; a variable in them would let a value make another step.
// An unknown step keeps the parser's own error, `strict`.
LineResult DeferredLine(std::string_view line, int number, LineResult strict) {
    std::string_view rest = Trim(line);
    PlanStep step;
    step.line = number;
    step.text = std::string(rest);
    const std::string_view keyword = NextWord(rest);
    const std::string_view second = NextWord(rest);
    const std::string_view chooser = keyword == "expect" ? second : keyword;
    if (NamesVariable(keyword) || (keyword == "expect" && NamesVariable(second))) {
        return Fail("a variable cannot choose the step (" + Quoted(chooser) +
                    "): write the step's name out");
    }
    static const std::pair<std::string_view, StepKind> kKinds[] = {
        {"splice", StepKind::SpliceAllIn},  // all-in or all-out: PlanStepFor reads which
        {"mux", StepKind::Mux},
        {"wait", StepKind::Wait},
        {"pieces", StepKind::Pieces},
        {"repeat", StepKind::Repeat},
        {"for", StepKind::For},
        {"every", StepKind::Every},
        {"end", StepKind::End},
        {"send", StepKind::Send},
        {"login", StepKind::Login},
        {"logout", StepKind::Logout},
        {"connect", StepKind::Connect},
        {"close", StepKind::Close},
    };
    static const std::pair<std::string_view, StepKind> kExpects[] = {
        {"id", StepKind::ExpectId},
        {"status", StepKind::ExpectStatus},
        {"contains", StepKind::ExpectContains},
        {"lacks", StepKind::ExpectLacks},
        {"xpath", StepKind::ExpectXPath},
        {"within", StepKind::ExpectWithin},
    };
    const auto find = [](const auto& table, std::string_view word) -> std::optional<StepKind> {
        for (const auto& [name, kind] : table) {
            if (name == word) {
                return kind;
            }
        }
        return std::nullopt;
    };
    const std::optional<StepKind> kind = keyword == "expect"
                                             ? find(kExpects, second).value_or(StepKind::ExpectSoak)
                                             : find(kKinds, keyword);
    if (!kind) {
        return strict;
    }
    step.kind = *kind;
    return Done(std::move(step));
}

LineResult ReadLine(std::string_view line, int number, const ServiceNames& services,
                    VariableLines variables) {
    LineResult result = ParseLine(line, number, services);
    if (!result.error.empty() && variables == VariableLines::Deferred && NamesVariable(line)) {
        return DeferredLine(line, number, std::move(result));
    }
    return result;
}

}  // namespace

ParsedLine ParsePlanLine(std::string_view line, int number, const ServiceNames& services) {
    return ParseLine(line, number, services);
}

ParsedPlan ParsePlan(std::string_view text, const ServiceNames& services, VariableLines variables) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    ParsedPlan plan;
    std::size_t leftOut = 0;
    const auto error = [&](int line, std::string message) {
        if (plan.errors.size() < kMostPlanErrors) {
            plan.errors.push_back(PlanError{line, std::move(message)});
        } else {
            ++leftOut;
        }
    };
    bool answered = false;
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        LineResult result = ReadLine(line, number, services, variables);
        if (!result.error.empty()) {
            error(number, std::move(result.error));
            answered = true;  // the bad line may have meant a request: no second error for it
            continue;
        }
        if (!result.step) {
            continue;
        }
        const StepKind kind = result.step->kind;
        const bool expects = kind >= StepKind::ExpectId && kind <= StepKind::ExpectWithin;
        if (expects && !answered) {
            error(number, "expect before any step that sends a request");
            continue;
        }
        answered = answered || StepSends(kind);
        plan.steps.push_back(std::move(*result.step));
    }
    if (plan.steps.empty() && plan.errors.empty()) {
        error(number == 0 ? 1 : number, "the plan has no steps");
    }
    // Loops pair up only in a plan whose every line was read.
    if (const auto blocks = plan.errors.empty() ? CheckSoakBlocks(plan.steps) : std::nullopt) {
        error(blocks->line, blocks->message);
    }
    if (leftOut > 0) {
        plan.errors.push_back(
            PlanError{number, std::to_string(leftOut) + " more errors (only the first " +
                                  std::to_string(kMostPlanErrors) + " are listed)"});
    }
    if (!plan.errors.empty()) {
        plan.error = plan.errors.front();
    }
    return plan;
}

}  // namespace kyr
