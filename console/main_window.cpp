#include "console/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include "config/ini_file.h"
#include "config/settings_location.h"
#include "console/accessible_names.h"
#include "console/accessible_values.h"
#include "console/control_groups.h"
#include "console/device_link.h"
#include "console/device_socket.h"
#include "console/exchanges_access.h"
#include "console/intake.h"
#include "console/paint_pacer.h"
#include "console/pane_buttons.h"
#include "console/request_senders.h"
#include "console/service_panel.h"
#include "console/session_recorder.h"
#include "console/splice_sweeps.h"
#include "console/tab_order.h"
#include "console/transmission.h"
#include "console/window_fonts.h"
#include "kyr_version.h"
#include "requests/firmware.h"
#include "text/caption.h"
#include "util/to_index.h"

namespace kyr {
namespace {

constexpr int kClientWidth = 1116;  // 16740 x 8595 twips at 15 twips per pixel
constexpr int kClientHeight = 573;

Qt::WindowFlags DialogFlags() {
    // A fixed dialog frame with a close box only. A tool window keeps the
    // console off the taskbar where the platform allows it; macOS hides
    // tool windows of inactive programs, so it gets a plain dialog there.
#ifdef Q_OS_MACOS
    const Qt::WindowFlags kind = Qt::Dialog;
#else
    const Qt::WindowFlags kind = Qt::Tool;
#endif
    return kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
           Qt::MSWindowsFixedSizeDialogHint;
}

// Set before the window exists: set afterwards, the new application font
// would be posted to the window and resolved again through every control at
// the first turn of the event loop, some milliseconds of startup.
QWidget* WithApplicationFont(QWidget* parent) {
    InstallFontSubstitutes();
    QApplication::setFont(ControlFont());
    return parent;
}

}  // namespace

std::filesystem::path MainWindow::DefaultSettingsPath() {
    const auto path = [](const QString& text) {
        return std::filesystem::path(text.toStdU16String());
    };
    const auto folder = path(QCoreApplication::applicationDirPath());
    return PrepareSettingsFile({folder, FolderIsWritable(folder),
                                path(qEnvironmentVariable("XDG_CONFIG_HOME")),
                                path(qEnvironmentVariable("HOME"))});
}

MainWindow::MainWindow(std::filesystem::path settingsPath, QWidget* parent)
    : QWidget(WithApplicationFont(parent), DialogFlags()) {
    // Before any control exists: what assistive technology is given for the
    // window and the byte counts is chosen when each is first asked for.
    InstallAccessibleKinds();
    setObjectName(QStringLiteral("frmMain"));
    m_state.settingsPath = std::move(settingsPath);
    setFixedSize(kClientWidth, kClientHeight);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(64, 64, 64));
    setPalette(dark);
    setAutoFillBackground(true);

    m_controls = BuildWindowControls(this);
    const WindowControls& c = m_controls;
    m_socket = new DeviceSocket(this);
    m_statusTimer = new QTimer(this);
    m_statusTimer->setObjectName(QStringLiteral("timeStat"));
    m_statusTimer->setInterval(500);
    m_link = new DeviceLink(*m_socket, AddressBoxesOf(c), LinkStatusOf(c), m_state.connected, this);
    m_intake = new Intake(*m_socket, RxPaneOf(c), m_state.session, this);
    m_transmitter =
        std::make_unique<Transmitter>(*m_socket, AddressBoxesOf(c), TxPaneOf(c), m_state.connected);
    m_senders =
        std::make_unique<RequestSenders>(RequestInputsOf(c), m_state.session, *m_transmitter, this);
    m_sweeps =
        std::make_unique<SpliceSweeps>(SpliceSelectorsOf(c), m_state.sweepCursor, *m_senders, this);
    m_panel = std::make_unique<ServicePanel>(c.services, SpliceSelectorsOf(c), m_state.services,
                                             m_state.settingsPath, this);

    m_recorder = new SessionRecorder(*m_socket, this);
    m_exchanges = new ExchangesAccess(*m_recorder, this, c.txPane, c.rxPane);
    m_sweeps->SetRefusalNote([this](const std::string& text) { m_recorder->Note(text); });
    m_sweeps->SetProgressNote([this](bool allOut, const std::string& text) {
        AnnounceProgress(allOut ? m_controls.spliceAllOutButton : m_controls.spliceAllInButton,
                         QString::fromStdString(text));
    });
    ApplyTabOrder(c);
    MarkByteCount(c.txByteCount);
    MarkByteCount(c.rxByteCount);
    MarkSecretBox(c.passwordBox);
    ApplyAccessibleTable(AccessibleTable(c), this);

    ConnectEvents();
    new PaintPacer(this);
    Load();
    m_statusTimer->start();
}

MainWindow::~MainWindow() = default;

void MainWindow::Load() {
    setWindowTitle(QString::fromStdString(
        BuildCaption(kDesignedCaption, version::kMajor, version::kMinor, version::kRevision)));
    for (const Firmware& firmware : kFirmwares) {
        m_controls.firmwareSelector->addItem(QLatin1String(
            firmware.caption.data(), static_cast<qsizetype>(firmware.caption.size())));
    }
    m_controls.firmwareSelector->setCurrentIndex(kDefaultFirmwareIndex);
    // A save cut short by a crash or a power cut leaves its temporary file.
    RemoveLeftoverTemporaries(m_state.settingsPath);
    m_state.services = LoadServices(m_state.settingsPath);
    m_panel->UpdateMirrorControls();
    m_panel->PopulateServicePanel();
}

void MainWindow::ConnectEvents() {
    const WindowControls& c = m_controls;
    connect(c.connectButton, &QPushButton::clicked, m_link, &DeviceLink::OnConnectClicked);
    connect(c.closeButton, &QPushButton::clicked, m_link, &DeviceLink::OnCloseClicked);
    connect(m_statusTimer, &QTimer::timeout, m_link, &DeviceLink::OnStatusTick);
    connect(m_socket, &DeviceSocket::Error, m_link, &DeviceLink::OnSocketError);
    connect(m_socket, &DeviceSocket::DataArrival, m_intake, &Intake::OnDataArrival);
    connect(m_intake, &Intake::GroomAllInAnswered, this,
            [this] { m_sweeps->ContinueSpliceAllIn(); });
    connect(m_intake, &Intake::GroomAllOutAnswered, this,
            [this] { m_sweeps->ContinueSpliceAllOut(); });

    connect(c.txClearButton, &QPushButton::clicked, this, [this] { ClearPane(m_controls.txPane); });
    connect(c.rxClearButton, &QPushButton::clicked, this, [this] { ClearPane(m_controls.rxPane); });
    connect(c.txCopyButton, &QPushButton::clicked, this, [this] { CopyPane(m_controls.txPane); });
    connect(c.rxCopyButton, &QPushButton::clicked, this, [this] { CopyPane(m_controls.rxPane); });

    connect(c.loginButton, &QPushButton::clicked, this, [this] { m_senders->SendLoginRequest(); });
    connect(c.logoutButton, &QPushButton::clicked, this,
            [this] { m_senders->SendLogoutRequest(); });
    for (int i = 0; i < kTestButtonCount; ++i) {
        connect(c.muxButtons[ToIndex(i)], &QPushButton::clicked, this,
                [this, i] { m_senders->SendOutputMuxUpdate(static_cast<std::int16_t>(i)); });
    }

    connect(c.spliceAllInButton, &QPushButton::clicked, this,
            [this] { m_sweeps->SendSpliceAllIn(); });
    connect(c.spliceAllOutButton, &QPushButton::clicked, this,
            [this] { m_sweeps->SendSpliceAllOut(); });

    connect(c.applyAndSaveButton, &QPushButton::clicked, this, [this] { m_panel->ApplyAndSave(); });
    for (QCheckBox* box : c.services.mirrorChecks) {
        connect(box, &QCheckBox::toggled, this, [this] { m_panel->UpdateMirrorControls(); });
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing the window ends the program at once; nothing is saved. A
    // connection still open is closed first, so the session record ends it.
    m_link->OnWindowClosing();
    event->accept();
    QCoreApplication::quit();
}

}  // namespace kyr
