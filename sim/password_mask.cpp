#include "sim/password_mask.h"

#include <QRegularExpression>

namespace kyr::sim {

QString maskPasswords(const QString& text) {
    // Any attribute whose name ends in "password", in any case, single or double quoted.
    static const QRegularExpression attribute(
        QStringLiteral(R"((password\s*=\s*)(["'])(?:(?!\2).)*(\2|\z))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString masked = text;
    masked.replace(attribute, QStringLiteral("\\1\\2***\\3"));
    return masked;
}

}  // namespace kyr::sim
