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

#include "console/service_tab_strip.h"
#include "console/service_tabs.h"
#include "console/window_fonts.h"
#include "console/wrapping_button.h"

namespace kyr {
namespace {

// The design measures in twips; the window is laid out at 15 twips per pixel.
constexpr int Px(int twips) {
    return twips / 15;
}

QString Indexed(const char* name, int index) {
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

template <typename W>
W* Place(W* widget, const QString& name, int x, int y, int w, int h) {
    widget->setObjectName(name);
    widget->setGeometry(x, y, w, h);
    return widget;
}

QGroupBox* NewFrame(QWidget* parent, const char* name, const QString& caption, int left, int top,
                    int width, int height) {
    auto* frame = Place(new QGroupBox(caption, parent), QLatin1String(name), Px(left), Px(top),
                        Px(width), Px(height));
    // Frames keep the system's standard colours on the dark window.
    frame->setPalette(frame->style()->standardPalette());
    frame->setAutoFillBackground(true);
    return frame;
}

// A static text with a single-line border and centred text.
QLabel* NewBoxLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w,
                    int h) {
    auto* label = Place(new QLabel(text, parent), name, x, y, w, h);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    return label;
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
    c.Frame3 =
        NewFrame(window, "Frame3", QStringLiteral("Communication Settings"), 90, 90, 3585, 2745);
    QWidget* f = c.Frame3;
    c.Picture1 = Place(new QFrame(f), QStringLiteral("Picture1"), 8, 18, 223, 40);
    QPalette black = c.Picture1->palette();
    black.setColor(QPalette::Window, QColor(0, 0, 0));
    c.Picture1->setPalette(black);
    c.Picture1->setAutoFillBackground(true);

    c.Label6 = NewPlainLabel(c.Picture1, QStringLiteral("Label6"),
                             QStringLiteral("Connection Status"), 0, 3, 223, 16, Qt::AlignCenter);
    c.Label6->setFont(StatusFont(true));
    c.Label6->setStyleSheet(QStringLiteral("color: rgb(0, 255, 255); background: transparent;"));
    c.lblStat = NewPlainLabel(c.Picture1, QStringLiteral("lblStat"), QString(), 0, 20, 223, 17,
                              Qt::AlignCenter);
    c.lblStat->setFont(StatusFont(false));
    c.lblStat->setStyleSheet(QStringLiteral("color: rgb(0, 255, 0); background: transparent;"));

    c.Label4 =
        NewBoxLabel(f, QStringLiteral("Label4"), QStringLiteral("IP Address"), 8, 66, 100, 21);
    c.txtIP = NewTextBox(f, QStringLiteral("txtIP"), QStringLiteral("127.0.0.1"), 112, 66, 119, 21);
    c.txtIP->setAlignment(Qt::AlignCenter);
    c.Label5 = NewBoxLabel(f, QStringLiteral("Label5"), QStringLiteral("TCP Port"), 8, 92, 100, 21);
    c.txtPort = NewTextBox(f, QStringLiteral("txtPort"), QStringLiteral("8080"), 112, 92, 119, 21);
    c.txtPort->setAlignment(Qt::AlignCenter);
    c.Label7 =
        NewBoxLabel(f, QStringLiteral("Label7"), QStringLiteral("Kyr Firmware"), 8, 118, 100, 21);
    c.cmbFirmware = NewPickList(f, QStringLiteral("cmbFirmware"), 112, 118, 119, 21);

    c.cmdConnect =
        NewButton(f, QStringLiteral("cmdConnect"), QStringLiteral("Connect"), 8, 148, 109, 27);
    c.cmdClose =
        NewButton(f, QStringLiteral("cmdClose"), QStringLiteral("Close"), 122, 148, 109, 27);
    c.cmdClose->setEnabled(false);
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
    c.Frame4 = tx.frame;
    c.txtTx = tx.pane;
    c.cmdTxClear = tx.clear;
    c.cmdTxCopy = tx.copy;
    c.Label2 = tx.bytesCaption;
    c.lblTXBytes = tx.bytes;
    const PaneControls rx =
        BuildPaneFrame(window, "Frame5", QStringLiteral("RX"), 5730, "Rx", "Label3", "lblRXBytes");
    c.Frame5 = rx.frame;
    c.txtRx = rx.pane;
    c.cmdRxClear = rx.clear;
    c.cmdRxCopy = rx.copy;
    c.Label3 = rx.bytesCaption;
    c.lblRXBytes = rx.bytes;
}

void BuildLoginFrame(QWidget* window, WindowControls& c) {
    c.Frame1 =
        NewFrame(window, "Frame1", QStringLiteral("User Login / Logout"), 3780, 90, 9525, 1155);
    QWidget* f = c.Frame1;
    c.lblUser =
        NewBoxLabel(f, QStringLiteral("lblUser"), QStringLiteral("User Name"), 16, 20, 100, 21);
    c.txtUser = NewTextBox(f, QStringLiteral("txtUser"), QStringLiteral("Admin"), 122, 20, 200, 21);
    c.cmdLogIn =
        NewButton(f, QStringLiteral("cmdLogIn"), QStringLiteral("Login"), 334, 18, 100, 25);
    c.Label1 =
        NewBoxLabel(f, QStringLiteral("Label1"), QStringLiteral("Password"), 16, 47, 100, 21);
    c.txtPass = NewTextBox(f, QStringLiteral("txtPass"), QString(), 122, 47, 200, 21);
    c.txtPass->setEchoMode(QLineEdit::Password);
    c.cmdLogOut =
        NewButton(f, QStringLiteral("cmdLogOut"), QStringLiteral("Logout"), 334, 45, 100, 25);
}

void BuildServicesFrame(QWidget* window, WindowControls& c) {
    c.Frame2 = NewFrame(window, "Frame2", QStringLiteral("Services Configuration"), 3780, 1350,
                        9525, 3345);
    c.SSTab1 = Place(new ServiceTabStrip(c.Frame2), QStringLiteral("SSTab1"), Px(270), Px(390),
                     Px(8040), Px(2715));
    c.services = BuildServiceTabs(c.SSTab1);
    c.cmdSave = Place(new WrappingButton(QStringLiteral("Apply and Save Settings"), c.Frame2),
                      QStringLiteral("cmdSave"), Px(8520), Px(1200), Px(975), Px(825));
    c.cmdSave->setAutoDefault(false);
}

void BuildSpliceFrame(QWidget* window, WindowControls& c) {
    c.Frame6 =
        NewFrame(window, "Frame6",
                 QStringLiteral("Splice (Select source and destination service, then press \"Send "
                                "Splice\")"),
                 3780, 4830, 9525, 3585);
    QWidget* f = c.Frame6;
    c.lblSrc =
        NewBoxLabel(f, QStringLiteral("lblSrc"), QStringLiteral("Source Service"), 16, 18, 180, 19);
    c.lblDes = NewBoxLabel(f, QStringLiteral("lblDes"), QStringLiteral("Destination Service"), 232,
                           18, 180, 19);
    for (int r = 0; r < kServiceCount; ++r) {
        const int y = 42 + 24 * r;
        c.cmbSrc[r] = NewPickList(f, Indexed("cmbSrc", r), 16, y, 180, 21);
        c.lblTo[r] = NewPlainLabel(f, Indexed("lblTo", r), QStringLiteral("To"), 198, y + 2, 32, 17,
                                   Qt::AlignCenter);
        c.cmbDes[r] = NewPickList(f, Indexed("cmbDes", r), 232, y, 180, 21);
    }
    c.cmbSplice = Place(new WrappingButton(QStringLiteral("Send Splice All In"), f),
                        QStringLiteral("cmbSplice"), 440, 60, 170, 50);
    c.cmbSplice->setToolTip(
        QStringLiteral("This will splice all selected sources to all selected destinations."));
    c.cmdHome = Place(new WrappingButton(QStringLiteral("Send Splice All Out"), f),
                      QStringLiteral("cmdHome"), 440, 130, 170, 50);
    c.cmdHome->setToolTip(
        QStringLiteral("This will splice all selected destinations to the default source. "));
}

void BuildTestFrame(QWidget* window, WindowControls& c) {
    c.Frame7 = NewFrame(window, "Frame7", QStringLiteral("Nordlyn Test"), 13440, 120, 3165, 8295);
    static const char* const kCaptions[kTestButtonCount] = {
        " WXN_Lorimer_HD ACTIVE (Full Command)",
        " WXN_Lorimer_HD STANDBY (Full Command)",
        " WXN_Lorimer_HD ACTIVE (Short Command)",
        " WXN_Lorimer_HD STANDBY (Short Command)",
    };
    const int w = Px(1485);
    const int h = Px(1305);
    const int x = (c.Frame7->width() - w) / 2;
    for (int i = 0; i < kTestButtonCount; ++i) {
        auto* button = new WrappingButton(QLatin1String(kCaptions[i]), c.Frame7);
        c.Command1[i] = Place(button, Indexed("Command1", i), x, 28 + i * (h + 40), w, h);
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
