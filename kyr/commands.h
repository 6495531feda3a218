#pragma once

#include <QStringList>

namespace kyr::cli {

// A subcommand: its arguments start with "kyr <name>" in place of the program
// path; it returns the process exit code.
using CommandFunction = int (*)(const QStringList& arguments);

struct Command {
    const char* name;
    const char* summary;
    CommandFunction run;
};

int RunRecord(const QStringList& arguments);
int RunServe(const QStringList& arguments);
int RunResend(const QStringList& arguments);
int RunDiff(const QStringList& arguments);
int RunShow(const QStringList& arguments);
int RunTestPlan(const QStringList& arguments);
int RunImport(const QStringList& arguments);
int RunExport(const QStringList& arguments);
int RunExplore(const QStringList& arguments);
int RunJUnit(const QStringList& arguments);
int RunMetricsCommand(const QStringList& arguments);

// Every subcommand, in the order `kyr --help` lists them.
const Command* Commands();
int CommandCount();

}  // namespace kyr::cli
