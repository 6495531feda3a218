#include "console/window_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "console/box_label.h"
#include "console/placement.h"
#include "console/service_tab_strip.h"
#include "console/service_tabs.h"
#include "console/window_fonts.h"
#include "console/wrapping_button.h"
#include "util/to_index.h"

namespace kyr {
namespace {

QGroupBox* NewFrame(QWidget* parent, const char* name, const QString& caption, int left, int top,
                    int width, int height) {
    auto* frame = Place(new QGroupBox(caption, parent), QLatin1String(name), Px(left), Px(top),
                        Px(width), Px(height));
    // Frames keep the system's standard colours on the dark window.
    frame->setPalette(frame->style()->standardPalette());
    frame->setAutoFillBackground(true);
    return frame;
}

QLabel* NewPlainLabel(QWidget* parent, const QString& name, const QString& text, int x, int y,
                      int w, int h, Qt::Alignment align) {
    auto* label = Place(new QLabel(text, parent), name, x, y, w, h);
    label->setAlignment(align);
    return label;
}

QLineEdit* NewTextBox(QWidget* parent, const QString& name, const QString& text, int x, int y,
                      int w, int h) {
    return Place(new QLineEdit(text, parent), name, x, y, w, h);
}

QPushButton* NewButton(QWidget* parent, const QString& name, const QString& caption, int x, int y,
                       int w, int h) {
    auto* button = Place(new QPushButton(caption, parent), name, x, y, w, h);
    button->setAutoDefault(false);
    return button;
}

QComboBox* NewPickList(QWidget* parent, const QString& name, int x, int y, int w, int h) {
    auto* list = Place(new QComboBox(parent), name, x, y, w, h);
    list->setEditable(false);
    return list;
}

void BuildCommunicationFrame(QWidget* window, WindowControls& c) {
    c.communicationFrame =
        NewFrame(window, "Frame3", QStringLiteral("Communication Settings"), 90, 90, 3585, 2745);
    QWidget* f = c.communicationFrame;
    c.statusPanel = Place(new QFrame(f), QStringLiteral("Picture1"), 8, 18, 223, 40);
    QPalette black = c.statusPanel->palette();
    black.setColor(QPalette::Window, QColor(0, 0, 0));
    c.statusPanel->setPalette(black);
    c.statusPanel->setAutoFillBackground(true);

    c.statusCaption =
        NewPlainLabel(c.statusPanel, QStringLiteral("Label6"), QStringLiteral("Connection Status"),
                      0, 3, 223, 16, Qt::AlignCenter);
    c.statusCaption->setFont(StatusFont(true));
    c.statusCaption->setStyleSheet(
        QStringLiteral("color: rgb(0, 255, 255); background: transparent;"));
    c.statusText = NewPlainLabel(c.statusPanel, QStringLiteral("lblStat"), QString(), 0, 20, 223,
                                 17, Qt::AlignCenter);
    c.statusText->setFont(StatusFont(false));
    c.statusText->setStyleSheet(QStringLiteral("color: rgb(0, 255, 0); background: transparent;"));

    c.ipCaption =
        NewBoxLabel(f, QStringLiteral("Label4"), QStringLiteral("IP Address"), 8, 66, 100, 21);
    c.ipBox = NewTextBox(f, QStringLiteral("txtIP"), QStringLiteral("127.0.0.1"), 112, 66, 119, 21);
    c.ipBox->setAlignment(Qt::AlignCenter);
    c.portCaption =
        NewBoxLabel(f, QStringLiteral("Label5"), QStringLiteral("TCP Port"), 8, 92, 100, 21);
    c.portBox = NewTextBox(f, QStringLiteral("txtPort"), QStringLiteral("8080"), 112, 92, 119, 21);
    c.portBox->setAlignment(Qt::AlignCenter);
    c.firmwareCaption =
        NewBoxLabel(f, QStringLiteral("Label7"), QStringLiteral("Kyr Firmware"), 8, 118, 100, 21);
    c.firmwareSelector = NewPickList(f, QStringLiteral("cmbFirmware"), 112, 118, 119, 21);

    c.connectButton =
        NewButton(f, QStringLiteral("cmdConnect"), QStringLiteral("Connect"), 8, 148, 109, 27);
    c.closeButton =
        NewButton(f, QStringLiteral("cmdClose"), QStringLiteral("Close"), 122, 148, 109, 27);
    c.closeButton->setEnabled(false);
}

struct PaneControls {
    QGroupBox* frame;
    QPlainTextEdit* pane;
    QPushButton* clear;
    QPushButton* copy;
    QLabel* bytesCaption;
    QLabel* bytes;
};

PaneControls BuildPaneFrame(QWidget* window, const char* frameName, const QString& caption, int top,
                            const char* prefix, const char* bytesLabelName, const char* countName) {
    PaneControls p{};
    p.frame = NewFrame(window, frameName, caption, 90, top, 3585, 2715);
    const QString stem = QLatin1String(prefix);
    p.pane = Place(new QPlainTextEdit(p.frame), QStringLiteral("txt") + stem, 8, 18, 223, 124);
    p.pane->setFont(PaneFont());
    p.pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    p.pane->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Like a terminal: wrap at the edge, anywhere. Searching each long run for a
    // word boundary first costs time that grows with the square of its length.
    p.pane->setWordWrapMode(QTextOption::WrapAnywhere);
    p.clear = NewButton(p.frame, QStringLiteral("cmd") + stem + QStringLiteral("Clear"),
                        QStringLiteral("Clear"), 8, 148, 55, 25);
    p.copy = NewButton(p.frame, QStringLiteral("cmd") + stem + QStringLiteral("Copy"),
                       QStringLiteral("Copy"), 67, 148, 55, 25);
    p.copy->setToolTip(QStringLiteral("Copy to clipboard."));
    p.bytesCaption =
        NewPlainLabel(p.frame, QLatin1String(bytesLabelName), QStringLiteral("Bytes ="), 130, 152,
                      44, 17, Qt::AlignLeft | Qt::AlignVCenter);
    p.bytes = NewPlainLabel(p.frame, QLatin1String(countName), QStringLiteral("0"), 174, 152, 58,
                            17, Qt::AlignCenter);
    return p;
}

void BuildPaneFrames(QWidget* window, WindowControls& c) {
    const PaneControls tx =
        BuildPaneFrame(window, "Frame4", QStringLiteral("TX"), 2940, "Tx", "Label2", "lblTXBytes");
    c.txFrame = tx.frame;
    c.txPane = tx.pane;
    c.txClearButton = tx.clear;
    c.txCopyButton = tx.copy;
    c.txBytesCaption = tx.bytesCaption;
    c.txByteCount = tx.bytes;
    const PaneControls rx =
        BuildPaneFrame(window, "Frame5", QStringLiteral("RX"), 5730, "Rx", "Label3", "lblRXBytes");
    c.rxFrame = rx.frame;
    c.rxPane = rx.pane;
    c.rxClearButton = rx.clear;
    c.rxCopyButton = rx.copy;
    c.rxBytesCaption = rx.bytesCaption;
    c.rxByteCount = rx.bytes;
}

void BuildLoginFrame(QWidget* window, WindowControls& c) {
    c.loginFrame =
        NewFrame(window, "Frame1", QStringLiteral("User Login / Logout"), 3780, 90, 9525, 1155);
    QWidget* f = c.loginFrame;
    c.userCaption =
        NewBoxLabel(f, QStringLiteral("lblUser"), QStringLiteral("User Name"), 16, 20, 100, 21);
    c.userBox = NewTextBox(f, QStringLiteral("txtUser"), QStringLiteral("Admin"), 122, 20, 200, 21);
    c.loginButton =
        NewButton(f, QStringLiteral("cmdLogIn"), QStringLiteral("Login"), 334, 18, 100, 25);
    c.passwordCaption =
        NewBoxLabel(f, QStringLiteral("Label1"), QStringLiteral("Password"), 16, 47, 100, 21);
    c.passwordBox = NewTextBox(f, QStringLiteral("txtPass"), QString(), 122, 47, 200, 21);
    c.passwordBox->setEchoMode(QLineEdit::Password);
    c.logoutButton =
        NewButton(f, QStringLiteral("cmdLogOut"), QStringLiteral("Logout"), 334, 45, 100, 25);
}

void BuildServicesFrame(QWidget* window, WindowControls& c) {
    c.servicesFrame = NewFrame(window, "Frame2", QStringLiteral("Services Configuration"), 3780,
                               1350, 9525, 3345);
    c.serviceTabs = Place(new ServiceTabStrip(c.servicesFrame), QStringLiteral("SSTab1"), Px(270),
                          Px(390), Px(8040), Px(2715));
    c.services = BuildServiceTabs(c.serviceTabs);
    c.applyAndSaveButton =
        Place(new WrappingButton(QStringLiteral("Apply and Save Settings"), c.servicesFrame),
              QStringLiteral("cmdSave"), Px(8520), Px(1200), Px(975), Px(825));
    c.applyAndSaveButton->setAutoDefault(false);
}

void BuildSpliceFrame(QWidget* window, WindowControls& c) {
    c.spliceFrame =
        NewFrame(window, "Frame6",
                 QStringLiteral("Splice (Select source and destination service, then press \"Send "
                                "Splice\")"),
                 3780, 4830, 9525, 3585);
    QWidget* f = c.spliceFrame;
    c.sourceCaption =
        NewBoxLabel(f, QStringLiteral("lblSrc"), QStringLiteral("Source Service"), 16, 18, 180, 19);
    c.destinationCaption = NewBoxLabel(f, QStringLiteral("lblDes"),
                                       QStringLiteral("Destination Service"), 232, 18, 180, 19);
    for (int r = 0; r < kServiceCount; ++r) {
        const int y = 42 + 24 * r;
        const std::size_t at = ToIndex(r);
        c.sourceSelectors[at] = NewPickList(f, Indexed("cmbSrc", r), 16, y, 180, 21);
        c.toCaptions[at] = NewPlainLabel(f, Indexed("lblTo", r), QStringLiteral("To"), 198, y + 2,
                                         32, 17, Qt::AlignCenter);
        c.destinationSelectors[at] = NewPickList(f, Indexed("cmbDes", r), 232, y, 180, 21);
    }
    c.spliceAllInButton = Place(new WrappingButton(QStringLiteral("Send Splice All In"), f),
                                QStringLiteral("cmbSplice"), 440, 60, 170, 50);
    c.spliceAllInButton->setToolTip(
        QStringLiteral("This will splice all selected sources to all selected destinations."));
    c.spliceAllOutButton = Place(new WrappingButton(QStringLiteral("Send Splice All Out"), f),
                                 QStringLiteral("cmdHome"), 440, 130, 170, 50);
    c.spliceAllOutButton->setToolTip(
        QStringLiteral("This will splice all selected destinations to the default source. "));
}

void BuildTestFrame(QWidget* window, WindowControls& c) {
    c.muxFrame = NewFrame(window, "Frame7", QStringLiteral("Nordlyn Test"), 13440, 120, 3165, 8295);
    static const char* const kCaptions[kTestButtonCount] = {
        " WXN_Lorimer_HD ACTIVE (Full Command)",
        " WXN_Lorimer_HD STANDBY (Full Command)",
        " WXN_Lorimer_HD ACTIVE (Short Command)",
        " WXN_Lorimer_HD STANDBY (Short Command)",
    };
    const int w = Px(1485);
    const int h = Px(1305);
    const int x = (c.muxFrame->width() - w) / 2;
    for (int i = 0; i < kTestButtonCount; ++i) {
        auto* button = new WrappingButton(QLatin1String(kCaptions[i]), c.muxFrame);
        c.muxButtons[ToIndex(i)] =
            Place(button, Indexed("Command1", i), x, 28 + i * (h + 40), w, h);
        button->setAutoDefault(false);
    }
}

}  // namespace

WindowControls BuildWindowControls(QWidget* window) {
    WindowControls c;
    BuildCommunicationFrame(window, c);
    BuildPaneFrames(window, c);
    BuildLoginFrame(window, c);
    BuildServicesFrame(window, c);
    BuildSpliceFrame(window, c);
    BuildTestFrame(window, c);
    return c;
}

}  // namespace kyr
