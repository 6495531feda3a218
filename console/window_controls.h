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
    std::array<QLabel*, kServiceCount> lblName{};
    std::array<QLineEdit*, kServiceCount> txtName{};
    std::array<QCheckBox*, kServiceCount> chkMirror{};
    std::array<QGroupBox*, kServiceCount> frameIn{};
    std::array<QGroupBox*, kServiceCount> frameMirror{};
    std::array<QGroupBox*, kServiceCount> frameOut{};
    // Box for row k of service n: index 3 * (n - 1) + k (k: 0 line, 1 mux, 2 program).
    std::array<QLineEdit*, kServiceBoxCount> txtIn{};
    std::array<QLineEdit*, kServiceBoxCount> txtOut{};
    std::array<QLineEdit*, kServiceBoxCount> txtMirrorIn{};
    std::array<QLabel*, kServiceBoxCount> lblMirrorIn{};
};

// Every control of the main window, by its designed name. The window owns
// them (Qt parent ownership); this is only a map for the handlers.
struct WindowControls {
    // Communication Settings
    QGroupBox* Frame3 = nullptr;
    QFrame* Picture1 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* lblStat = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* txtIP = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* txtPort = nullptr;
    QLabel* Label7 = nullptr;
    QComboBox* cmbFirmware = nullptr;
    QPushButton* cmdConnect = nullptr;
    QPushButton* cmdClose = nullptr;
    // TX and RX panes
    QGroupBox* Frame4 = nullptr;
    QPlainTextEdit* txtTx = nullptr;
    QPushButton* cmdTxClear = nullptr;
    QPushButton* cmdTxCopy = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblTXBytes = nullptr;
    QGroupBox* Frame5 = nullptr;
    QPlainTextEdit* txtRx = nullptr;
    QPushButton* cmdRxClear = nullptr;
    QPushButton* cmdRxCopy = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lblRXBytes = nullptr;
    // User Login / Logout
    QGroupBox* Frame1 = nullptr;
    QLabel* lblUser = nullptr;
    QLineEdit* txtUser = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtPass = nullptr;
    QPushButton* cmdLogIn = nullptr;
    QPushButton* cmdLogOut = nullptr;
    // Services Configuration
    QGroupBox* Frame2 = nullptr;
    QTabWidget* SSTab1 = nullptr;
    QPushButton* cmdSave = nullptr;
    ServiceTabControls services;
    // Splice rows
    QGroupBox* Frame6 = nullptr;
    QLabel* lblSrc = nullptr;
    QLabel* lblDes = nullptr;
    std::array<QComboBox*, kServiceCount> cmbSrc{};
    std::array<QLabel*, kServiceCount> lblTo{};
    std::array<QComboBox*, kServiceCount> cmbDes{};
    QPushButton* cmbSplice = nullptr;
    QPushButton* cmdHome = nullptr;
    // Output mux test buttons
    QGroupBox* Frame7 = nullptr;
    std::array<QPushButton*, kTestButtonCount> Command1{};
};

// Creates every frame and control on the window with its designed caption,
// default text, colours, fonts, tool tip, place and initial state.
WindowControls BuildWindowControls(QWidget* window);

}  // namespace kyr
