#include "app/pane_text.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVariant>

namespace kyr {
namespace {

constexpr const char* kExactText = "kyrExactText";
constexpr const char* kRevision = "kyrExactRevision";

}  // namespace

void SetPaneText(QPlainTextEdit* pane, const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    pane->setPlainText(shown);
    pane->setProperty(kExactText, text);
    pane->setProperty(kRevision, pane->document()->revision());
}

QString PaneText(const QPlainTextEdit* pane) {
    const QVariant revision = pane->property(kRevision);
    if (revision.isValid() && revision.toInt() == pane->document()->revision()) {
        return pane->property(kExactText).toString();
    }
    // Edited by the operator: its lines, each ended as the panes end them.
    QString text = pane->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

}  // namespace kyr
