#pragma once

#include <QStringList>

namespace kyr {

// `kyr run PLAN --to HOST:PORT ...`: the arguments after "run"; the exit code.
int RunCommand(const QStringList& arguments);

}  // namespace kyr
