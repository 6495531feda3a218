#pragma once

#include <array>

#include "config/service_count.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace kyr {

inline constexpr int kServiceBoxCount = 3 * kServiceCount;  // line, mux, program per service
inline constexpr int kTestButtonCount = 4;

// The controls of one service's tab (service n is index n - 1).
struct ServiceTabControls {
    std::array<QLabel*, kServiceCount> nameCaptions{};     // lblName
    std::array<QLineEdit*, kServiceCount> nameBoxes{};     // txtName
    std::array<QCheckBox*, kServiceCount> mirrorChecks{};  // chkMirror
    std::array<QGroupBox*, kServiceCount> inputFrames{};   // frameIn
    std::array<QGroupBox*, kServiceCount> mirrorFrames{};  // frameMirror
    std::array<QGroupBox*, kServiceCount> outputFrames{};  // frameOut
    // Box for row k of service n: index 3 * (n - 1) + k (k: 0 line, 1 mux, 2 program).
    std::array<QLineEdit*, kServiceBoxCount> inputBoxes{};   // txtIn
    std::array<QLineEdit*, kServiceBoxCount> outputBoxes{};  // txtOut
    std::array<QLineEdit*, kServiceBoxCount> mirrorBoxes{};  // txtMirrorIn
    std::array<QLabel*, kServiceBoxCount> mirrorCaptions{};  // lblMirrorIn
    std::array<QLabel*, kServiceBoxCount> inputCaptions{};   // txtIn_label
    std::array<QLabel*, kServiceBoxCount> outputCaptions{};  // txtOut_label
};

// Every control of the main window. The comment beside each is its
// objectName (an array's elements are name_index, e.g. cmbSrc_0), by which
// tests and tools find it. The window owns them (Qt parent ownership); this
// is only a map from which each handler is handed the few it uses.
struct WindowControls {
    // Communication Settings
    QGroupBox* communicationFrame = nullptr;  // Frame3
    QFrame* statusPanel = nullptr;            // Picture1
    QLabel* statusCaption = nullptr;          // Label6
    QLabel* statusText = nullptr;             // lblStat
    QLabel* ipCaption = nullptr;              // Label4
    QLineEdit* ipBox = nullptr;               // txtIP
    QLabel* portCaption = nullptr;            // Label5
    QLineEdit* portBox = nullptr;             // txtPort
    QLabel* firmwareCaption = nullptr;        // Label7
    QComboBox* firmwareSelector = nullptr;    // cmbFirmware
    QPushButton* connectButton = nullptr;     // cmdConnect
    QPushButton* closeButton = nullptr;       // cmdClose
    // TX and RX panes
    QGroupBox* txFrame = nullptr;          // Frame4
    QPlainTextEdit* txPane = nullptr;      // txtTx
    QPushButton* txClearButton = nullptr;  // cmdTxClear
    QPushButton* txCopyButton = nullptr;   // cmdTxCopy
    QLabel* txBytesCaption = nullptr;      // Label2
    QLabel* txByteCount = nullptr;         // lblTXBytes
    QGroupBox* rxFrame = nullptr;          // Frame5
    QPlainTextEdit* rxPane = nullptr;      // txtRx
    QPushButton* rxClearButton = nullptr;  // cmdRxClear
    QPushButton* rxCopyButton = nullptr;   // cmdRxCopy
    QLabel* rxBytesCaption = nullptr;      // Label3
    QLabel* rxByteCount = nullptr;         // lblRXBytes
    // User Login / Logout
    QGroupBox* loginFrame = nullptr;      // Frame1
    QLabel* userCaption = nullptr;        // lblUser
    QLineEdit* userBox = nullptr;         // txtUser
    QLabel* passwordCaption = nullptr;    // Label1
    QLineEdit* passwordBox = nullptr;     // txtPass
    QPushButton* loginButton = nullptr;   // cmdLogIn
    QPushButton* logoutButton = nullptr;  // cmdLogOut
    // Services Configuration
    QGroupBox* servicesFrame = nullptr;         // Frame2
    QTabWidget* serviceTabs = nullptr;          // SSTab1
    QPushButton* applyAndSaveButton = nullptr;  // cmdSave
    ServiceTabControls services;
    // Splice rows
    QGroupBox* spliceFrame = nullptr;                              // Frame6
    QLabel* sourceCaption = nullptr;                               // lblSrc
    QLabel* destinationCaption = nullptr;                          // lblDes
    std::array<QComboBox*, kServiceCount> sourceSelectors{};       // cmbSrc
    std::array<QLabel*, kServiceCount> toCaptions{};               // lblTo
    std::array<QComboBox*, kServiceCount> destinationSelectors{};  // cmbDes
    QPushButton* spliceAllInButton = nullptr;                      // cmbSplice
    QPushButton* spliceAllOutButton = nullptr;                     // cmdHome
    // Output mux test buttons
    QGroupBox* muxFrame = nullptr;                            // Frame7
    std::array<QPushButton*, kTestButtonCount> muxButtons{};  // Command1
};

// Creates every frame and control on the window with its designed caption,
// default text, colours, fonts, tool tip, place and initial state.
WindowControls BuildWindowControls(QWidget* window);

}  // namespace kyr
