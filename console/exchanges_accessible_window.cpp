#include "console/exchanges_accessible_window.h"

#include <QAccessibleWidget>

#include "console/exchanges_window.h"

namespace kyr {
namespace {

QAccessibleInterface* ExchangesWindowFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(ExchangesWindow::staticMetaObject.className()) &&
        object != nullptr && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    return nullptr;
}

}  // namespace

void InstallExchangesWindowAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(&ExchangesWindowFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace kyr
