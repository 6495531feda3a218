#include "console/tab_order.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <vector>

namespace kyr {

void ApplyTabOrder(const WindowControls& c) {
    c.txPane->setTabChangesFocus(true);
    c.rxPane->setTabChangesFocus(true);
    std::vector<QWidget*> order{c.ipBox,        c.portBox,     c.firmwareSelector,  c.connectButton,
                                c.closeButton,  c.userBox,     c.passwordBox,       c.loginButton,
                                c.logoutButton, c.serviceTabs, c.applyAndSaveButton};
    for (std::size_t r = 0; r < c.sourceSelectors.size(); ++r) {
        order.push_back(c.sourceSelectors[r]);
        order.push_back(c.destinationSelectors[r]);
    }
    order.insert(order.end(), {c.spliceAllInButton, c.spliceAllOutButton});
    order.insert(order.end(), c.muxButtons.begin(), c.muxButtons.end());
    order.insert(order.end(), {c.txPane, c.txClearButton, c.txCopyButton, c.rxPane, c.rxClearButton,
                               c.rxCopyButton});
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        QWidget::setTabOrder(order[i], order[i + 1]);
    }
}

}  // namespace kyr
