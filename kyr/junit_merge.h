#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace kyr {

// The longest text (an element's text or an attribute) a merged report
// keeps: CI servers refuse or cut reports past a few megabytes, and one huge
// answer must not cost the whole report.
constexpr int kJUnitTextLimit = 64 * 1024;

struct JUnitInput {
    QString name;  // for messages: the file it came from
    QByteArray xml;
};

struct JUnitMergeResult {
    QByteArray xml;
    QString error;  // empty when merged
};

// Merges the JUnit reports of a plan's shards into the report of the plan run
// as one job: the <testsuite>s of every input in order, under one
// <testsuites> named as the first input's, whose counts are those of the test
// cases it holds and whose time is the longest input's. A suite (a device)
// that two inputs hold is an error: each device belongs to one shard. Texts
// longer than kJUnitTextLimit bytes are cut, with a note saying how much.
JUnitMergeResult MergeJUnitReports(const std::vector<JUnitInput>& inputs);

}  // namespace kyr
