#include "plan/junit_report.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "text/visible_bytes.h"
#include "text/xml_escape.h"

namespace kyr {
namespace {

// Text already made visible (valid UTF-8, no control characters but line
// ends) fit for an XML 1.0 document: the two non-characters U+FFFE and U+FFFF
// replaced, then escaped for an attribute or element.
std::string XmlEscaped(std::string text) {
    for (std::size_t at = text.find("\xEF\xBF"); at != std::string::npos;
         at = text.find("\xEF\xBF", at + 1)) {
        if (at + 2 < text.size() && (text[at + 2] == '\xBE' || text[at + 2] == '\xBF')) {
            text[at + 2] = '\xBD';
        }
    }
    return EscapeXmlAttribute(text);
}

// Any bytes as XML text: shown the one way the project shows bytes
// (VisibleBytes: "\xNN" for what is not text), then escaped.
std::string XmlText(std::string_view bytes) {
    return XmlEscaped(VisibleBytes(bytes));
}

std::string Seconds(std::int64_t micros) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(micros) / 1e6);
    return text;
}

struct Counts {
    int tests = 0;
    int failures = 0;
    int errors = 0;
    int skipped = 0;
};

Counts CountOf(const JUnitSuite& suite, std::size_t stepCount) {
    Counts c;
    c.tests = static_cast<int>(stepCount);
    if (suite.run->unreachable) {
        // One case for the connection, every step skipped.
        c.errors = 1;
        c.skipped = c.tests;
        c.tests += 1;
        return c;
    }
    for (const StepResult& step : suite.run->steps) {
        c.failures += step.outcome == StepOutcome::Failed ? 1 : 0;
        c.errors += step.outcome == StepOutcome::Interrupted ? 1 : 0;
        c.skipped +=
            step.outcome == StepOutcome::NotRun || step.outcome == StepOutcome::Skipped ? 1 : 0;
    }
    return c;
}

std::string CountAttributes(const Counts& c) {
    return " tests=\"" + std::to_string(c.tests) + "\" failures=\"" + std::to_string(c.failures) +
           "\" errors=\"" + std::to_string(c.errors) + "\" skipped=\"" + std::to_string(c.skipped) +
           "\"";
}

// "smoke.lab-3" style: CI servers read dots as package separators.
std::string ClassName(std::string_view planName, std::string_view device) {
    std::string name = std::string(planName) + "." + std::string(device);
    for (std::size_t i = planName.size() + 1; i < name.size(); ++i) {
        name[i] = name[i] == '.' ? '_' : name[i];
    }
    return XmlText(name);
}

void WriteCase(std::string& out, const std::string& className, std::string_view name,
               const StepResult& step) {
    out += "    <testcase name=\"" + XmlText(name) + "\" classname=\"" + className + "\" time=\"" +
           Seconds(step.micros) + "\"";
    if (step.outcome == StepOutcome::Passed) {
        out += "/>\n";
        return;
    }
    out += ">\n";
    if (step.outcome == StepOutcome::Failed) {
        out += "      <failure message=\"" + XmlText(step.reason) + "\" type=\"step\">" +
               XmlEscaped(VisibleText(step.answerStart)) + "</failure>\n";
    } else if (step.outcome == StepOutcome::Interrupted) {
        out += "      <error message=\"" + XmlText(step.reason) + "\" type=\"interrupted\"/>\n";
    } else {
        out += "      <skipped message=\"" + XmlText(step.reason) + "\"/>\n";
    }
    out += "    </testcase>\n";
}

void WriteProperties(std::string& out, const JUnitSuite& suite) {
    if (suite.address.empty() && suite.firmware.empty() && suite.tool.empty()) {
        return;
    }
    out += "    <properties>\n";
    for (const auto& [name, value] :
         {std::pair{"address", &suite.address}, std::pair{"firmware", &suite.firmware},
          std::pair{"tool", &suite.tool}}) {
        if (!value->empty()) {
            out += "      <property name=\"" + std::string(name) + "\" value=\"" + XmlText(*value) +
                   "\"/>\n";
        }
    }
    out += "    </properties>\n";
}

// Names of a suite's cases made unique: a name seen before gets " #N".
class CaseNames {
  public:
    explicit CaseNames(std::string prefix) : m_prefix(std::move(prefix)) {}
    std::string Next(const std::string& name) {
        const int seen = ++m_seen[name];
        return m_prefix + name + (seen == 1 ? "" : " #" + std::to_string(seen));
    }

  private:
    std::string m_prefix;
    std::map<std::string, int> m_seen;
};

void WriteSuite(std::string& out, std::string_view planName, const std::vector<PlanStep>& steps,
                const JUnitSuite& suite, bool several) {
    const std::string className = ClassName(planName, suite.device);
    CaseNames names(several ? "[" + suite.device + "] " : "");
    out += "  <testsuite name=\"" + XmlText(suite.device) + "\"" +
           CountAttributes(CountOf(suite, steps.size())) + " time=\"" + Seconds(suite.micros) +
           "\" timestamp=\"" + XmlText(suite.timestamp) + "\" hostname=\"" +
           XmlText(suite.host.empty() ? suite.device : suite.host) + "\">\n";
    WriteProperties(out, suite);
    if (suite.run->unreachable) {
        out += "    <testcase name=\"" + XmlText(names.Next("connect")) + "\" classname=\"" +
               className + "\" time=\"0.000\">\n      <error message=\"" +
               XmlText(suite.run->unreachableReason) + "\" type=\"unreachable\"/>\n" +
               "    </testcase>\n";
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string name = "line " + std::to_string(steps[i].line) + ": " + steps[i].text;
        StepResult step;
        step.reason = "not run: the device could not be reached";
        WriteCase(out, className, names.Next(name),
                  i < suite.run->steps.size() ? suite.run->steps[i] : step);
    }
    out += "  </testsuite>\n";
}

}  // namespace

std::string WriteJUnitReport(std::string_view planName, const std::vector<PlanStep>& steps,
                             const std::vector<JUnitSuite>& suites) {
    Counts total;
    std::int64_t micros = 0;
    for (const JUnitSuite& suite : suites) {
        const Counts c = CountOf(suite, steps.size());
        total.tests += c.tests;
        total.failures += c.failures;
        total.errors += c.errors;
        total.skipped += c.skipped;
        micros = std::max(micros, suite.micros);
    }
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" +
                      XmlText(planName) + "\"" + CountAttributes(total) + " time=\"" +
                      Seconds(micros) + "\">\n";
    for (const JUnitSuite& suite : suites) {
        WriteSuite(out, planName, steps, suite, suites.size() > 1);
    }
    out += "</testsuites>\n";
    return out;
}

}  // namespace kyr
