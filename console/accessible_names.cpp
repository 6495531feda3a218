#include "console/accessible_names.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>

#include "console/accessible_values.h"
#include "util/to_index.h"

namespace kyr {
namespace {

QKeySequence Alt(Qt::Key key) {
    return QKeySequence(QKeyCombination(Qt::AltModifier, key));
}

QKeySequence AltShift(Qt::Key key) {
    return QKeySequence(QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, key));
}

// A box with the design's label beside it: named as the label reads.
AccessibleEntry Captioned(QWidget* box, QLabel* caption, QString description = {},
                          QKeySequence key = {}) {
    return {box, caption, caption->text(), std::move(description), std::move(key)};
}

// A button: named by its own caption (the test buttons' leading space is not read).
AccessibleEntry Button(QAbstractButton* button, QKeySequence key, QString description = {}) {
    return {button, nullptr, button->text().trimmed(), std::move(description), std::move(key)};
}

void AddCommunication(const WindowControls& c, std::vector<AccessibleEntry>& t) {
    t.push_back(Captioned(c.ipBox, c.ipCaption, {}, Alt(Qt::Key_A)));
    t.push_back(Captioned(c.portBox, c.portCaption, {}, Alt(Qt::Key_P)));
    // On Linux a combo box reads its chosen item as its name; the caption goes
    // with it as its label and its description.
    t.push_back(Captioned(c.firmwareSelector, c.firmwareCaption, c.firmwareCaption->text(),
                          Alt(Qt::Key_F)));
    t.push_back(Button(c.connectButton, Alt(Qt::Key_C)));
    t.push_back(Button(c.closeButton, Alt(Qt::Key_O)));
    // The status is a label: named for what it says, by ShowLinkStatus.
    t.push_back(
        {c.statusText, c.statusCaption, LinkStatusAnnouncement(c.statusText->text()), {}, {}});
}

// What a pane holds and its byte count counts, and the letter of its keys.
struct PaneWords {
    Qt::Key letter;
    QString holds;
    QString counts;
};

void AddPane(QGroupBox* frame, QPlainTextEdit* pane, QPushButton* clear, QPushButton* copy,
             QLabel* bytesCaption, QLabel* bytes, const PaneWords& words,
             std::vector<AccessibleEntry>& t) {
    const QString title = frame->title();
    // Not the frame's own title: the frame reads "TX" around it.
    t.push_back({pane, nullptr, title + QStringLiteral(" pane"), words.holds, {}});
    t.push_back(
        Button(clear, AltShift(words.letter), QStringLiteral("Clears the %1 pane").arg(title)));
    t.push_back(Button(copy, Alt(words.letter),
                       QStringLiteral("Copies the %1 pane to the clipboard").arg(title)));
    // "Bytes =" beside the number: the count is read as "TX Bytes", its value the number.
    QString counted = bytesCaption->text();
    counted.remove(QLatin1Char('='));
    t.push_back(
        {bytes, bytesCaption, title + QLatin1Char(' ') + counted.trimmed(), words.counts, {}});
}

void AddLogin(const WindowControls& c, std::vector<AccessibleEntry>& t) {
    t.push_back(Captioned(c.userBox, c.userCaption, {}, Alt(Qt::Key_N)));
    t.push_back(Captioned(c.passwordBox, c.passwordCaption, {}, Alt(Qt::Key_W)));
    t.push_back(Button(c.loginButton, Alt(Qt::Key_L)));
    t.push_back(Button(c.logoutButton, Alt(Qt::Key_G)));
}

// One service's frame of three ID boxes: "Input Line ID, service 3, mirror input".
void AddIdBoxes(int service, const std::array<QLineEdit*, kServiceBoxCount>& boxes,
                const std::array<QLabel*, kServiceBoxCount>& captions, const QString& side,
                std::vector<AccessibleEntry>& t) {
    for (int k = 0; k < 3; ++k) {
        const std::size_t at = ToIndex(3 * service + k);
        t.push_back(Captioned(boxes[at], captions[at],
                              QStringLiteral("%1, service %2, %3")
                                  .arg(captions[at]->text())
                                  .arg(service + 1)
                                  .arg(side)));
    }
}

void AddServices(const WindowControls& c, std::vector<AccessibleEntry>& t) {
    const ServiceTabControls& s = c.services;
    // The strip has no caption of its own; its frame's title would name it as the frame.
    t.push_back({c.serviceTabs, nullptr, QStringLiteral("Service tabs"), c.servicesFrame->title(),
                 Alt(Qt::Key_V)});
    for (int i = 0; i < kServiceCount; ++i) {
        const std::size_t at = ToIndex(i);
        const QString service = QStringLiteral(", service %1").arg(i + 1);
        t.push_back(
            Captioned(s.nameBoxes[at], s.nameCaptions[at], s.nameCaptions[at]->text() + service));
        t.push_back({s.mirrorChecks[at],
                     nullptr,
                     s.mirrorChecks[at]->text(),
                     s.mirrorChecks[at]->text() + service,
                     {}});
        AddIdBoxes(i, s.inputBoxes, s.inputCaptions, QStringLiteral("input"), t);
        AddIdBoxes(i, s.mirrorBoxes, s.mirrorCaptions, QStringLiteral("mirror input"), t);
        AddIdBoxes(i, s.outputBoxes, s.outputCaptions, QStringLiteral("output"), t);
    }
    t.push_back(Button(c.applyAndSaveButton, Alt(Qt::Key_S)));
}

void AddSplice(const WindowControls& c, std::vector<AccessibleEntry>& t) {
    for (int r = 0; r < kServiceCount; ++r) {
        const std::size_t at = ToIndex(r);
        const QString row = QStringLiteral(", row %1").arg(r + 1);
        // The column captions head all eight rows; each names the first row's box as its buddy.
        t.push_back({c.sourceSelectors[at], r == 0 ? c.sourceCaption : nullptr,
                     c.sourceCaption->text(), c.sourceCaption->text() + row,
                     r == 0 ? Alt(Qt::Key_D) : QKeySequence()});
        t.push_back({c.destinationSelectors[at],
                     r == 0 ? c.destinationCaption : nullptr,
                     c.destinationCaption->text(),
                     c.destinationCaption->text() + row,
                     {}});
    }
    t.push_back(Button(c.spliceAllInButton, Alt(Qt::Key_I)));
    t.push_back(Button(c.spliceAllOutButton, Alt(Qt::Key_U)));
}

void AddMuxButtons(const WindowControls& c, std::vector<AccessibleEntry>& t) {
    for (int i = 0; i < kTestButtonCount; ++i) {
        t.push_back(Button(c.muxButtons[ToIndex(i)], Alt(static_cast<Qt::Key>(Qt::Key_1 + i))));
    }
}

void MakeKey(const AccessibleEntry& entry, QWidget* window) {
    if (entry.key.isEmpty()) {
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(entry.control)) {
        button->setShortcut(entry.key);  // the caption's text stays as designed
        return;
    }
    auto* shortcut = new QShortcut(entry.key, window);
    shortcut->setObjectName(entry.control->objectName() + QStringLiteral("_key"));
    QWidget* control = entry.control;
    QObject::connect(shortcut, &QShortcut::activated, control,
                     [control] { control->setFocus(Qt::ShortcutFocusReason); });
}

}  // namespace

std::vector<AccessibleEntry> AccessibleTable(const WindowControls& c) {
    std::vector<AccessibleEntry> t;
    AddCommunication(c, t);
    AddPane(c.txFrame, c.txPane, c.txClearButton, c.txCopyButton, c.txBytesCaption, c.txByteCount,
            {Qt::Key_T, QStringLiteral("The last request sent"),
             QStringLiteral("Bytes of the last request sent")},
            t);
    // A big answer arrives in pieces; the pane shows, and the count counts, the last.
    AddPane(c.rxFrame, c.rxPane, c.rxClearButton, c.rxCopyButton, c.rxBytesCaption, c.rxByteCount,
            {Qt::Key_R, QStringLiteral("What the device sent last"),
             QStringLiteral("Bytes the device sent last")},
            t);
    AddLogin(c, t);
    AddServices(c, t);
    AddSplice(c, t);
    AddMuxButtons(c, t);
    return t;
}

void ApplyAccessibleTable(const std::vector<AccessibleEntry>& table, QWidget* window) {
    InstallAccessibleKinds();
    for (const AccessibleEntry& entry : table) {
        if (entry.caption != nullptr && entry.caption != entry.control) {
            entry.caption->setBuddy(entry.control);
        }
        entry.control->setAccessibleName(entry.name);
        entry.control->setAccessibleDescription(entry.description);
        MakeKey(entry, window);
    }
}

}  // namespace kyr
