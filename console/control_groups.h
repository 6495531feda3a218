#pragma once

#include <array>

#include "console/window_controls.h"

namespace kyr {

// The few controls each handler reads or writes, handed to it instead of the
// whole window's control set.

// Where the device is: the IP Address and TCP Port boxes.
struct DeviceAddressBoxes {
    const QLineEdit* ip = nullptr;
    const QLineEdit* port = nullptr;
};

// The link's status line and the two buttons it enables.
struct LinkStatusControls {
    QLabel* statusText = nullptr;
    QPushButton* connectButton = nullptr;
    QPushButton* closeButton = nullptr;
};

// One of the TX and RX panes with its byte count.
struct PaneControls {
    QPlainTextEdit* pane = nullptr;
    QLabel* byteCount = nullptr;
};

// What the request builders read at the moment of a click.
struct RequestInputs {
    const QLineEdit* user = nullptr;
    const QLineEdit* password = nullptr;
    const QComboBox* firmware = nullptr;
    const ServiceTabControls* services = nullptr;
};

// The sixteen selectors of the eight splice rows.
struct SpliceSelectors {
    std::array<QComboBox*, kServiceCount> sources{};
    std::array<QComboBox*, kServiceCount> destinations{};
};

inline DeviceAddressBoxes AddressBoxesOf(const WindowControls& c) {
    return {c.ipBox, c.portBox};
}
inline LinkStatusControls LinkStatusOf(const WindowControls& c) {
    return {c.statusText, c.connectButton, c.closeButton};
}
inline PaneControls TxPaneOf(const WindowControls& c) {
    return {c.txPane, c.txByteCount};
}
inline PaneControls RxPaneOf(const WindowControls& c) {
    return {c.rxPane, c.rxByteCount};
}
inline RequestInputs RequestInputsOf(const WindowControls& c) {
    return {c.userBox, c.passwordBox, c.firmwareSelector, &c.services};
}
inline SpliceSelectors SpliceSelectorsOf(const WindowControls& c) {
    return {c.sourceSelectors, c.destinationSelectors};
}

}  // namespace kyr
