#pragma once

#include <QString>

namespace kyr::sim {

// The text with the value of every password attribute replaced by "***":
// any attribute whose name ends in "password", in any case, with blanks
// around its "=" or not, single, double or not quoted, of any length. A value
// whose closing quote is missing is masked to the end of the text, so a
// cut-off request cannot leak the rest of a password either.
QString maskPasswords(const QString& text);

}  // namespace kyr::sim
