#include "console/exchanges_accessible_names.h"

#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace kyr {
namespace {

// clang-format off
constexpr AccessibleWords kWords[] = {
    {"cmdSaveTranscript", "Save transcript", "Writes the records shown to a transcript file (Ctrl+S)"},
    {"cmdOpenTranscript", "Open transcript", "Shows a transcript or a packet capture read only (Ctrl+O)"},
    {"cmdLiveSession", "Live session", "Shows the running session again in place of the file"},
    {"cmbTranscriptSegment", "Segment", "Which recording of the file is shown"},
    {"lblExchangeInfo", nullptr, "What is shown: the session or the file, its records and bytes"},
    {"tblExchanges", "Exchanges", "Every record: number, time (UTC), milliseconds since the record "
                                  "before, direction, bytes, id and first line"},
    {"lblRoundTrip", nullptr, "The selected record: its size, or which record answered it and when"},
    {"tabExchangeViews", "Record views", "The selected record as Raw, Hex and XML"},
    {"txtExchangeRaw", "Raw", "The selected record's bytes as text, control bytes written out"},
    {"viewExchangeHex", "Hex", "The selected record's bytes: offset, sixteen bytes in hex, and "
                               "the same bytes as ASCII; Shift with the arrows selects, Ctrl+C copies"},
    {"txtExchangeXml", "XML", "The selected record's body as indented XML"},
    {"cmdFormatXml", "Format XML", "Formats the big body of the selected record in the background"},
    {"txtFind", "Find", "Text to find in the current view: Enter or F3 finds the next, Shift+Enter "
                        "or Shift+F3 the previous, Escape goes back to the view"},
    {"cmdFindPrevious", "Find previous", "Finds the text before the selection (Shift+F3)"},
    {"cmdFindNext", "Find next", "Finds the text after the selection (F3)"},
    {"lblFindResult", nullptr, "The result of the last find"},
};
// clang-format on

}  // namespace

std::span<const AccessibleWords> ExchangesAccessibleWords() {
    return kWords;
}

void NameExchangesControls(QWidget& window) {
    for (const AccessibleWords& words : kWords) {
        auto* control = window.findChild<QWidget*>(QLatin1String(words.objectName));
        if (control == nullptr) {
            continue;  // the test of the window checks that each is there
        }
        if (words.name != nullptr) {
            control->setAccessibleName(QString::fromUtf8(words.name));
        }
        control->setAccessibleDescription(QString::fromUtf8(words.description));
    }
    // The strip of the view tabs is the control that takes focus: it is named
    // by the tab chosen (Qt's way), and says what its tabs are for.
    if (auto* views = window.findChild<QTabWidget*>(QStringLiteral("tabExchangeViews"))) {
        views->tabBar()->setAccessibleDescription(views->accessibleDescription());
    }
}

}  // namespace kyr
