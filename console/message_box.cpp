#include "console/message_box.h"

#include <QApplication>
#include <QPointer>

namespace kyr {

void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                    const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("messageBox"));
    // Read out with the box's title: the text is what the box is about.
    box.setAccessibleDescription(text);
    // The focus goes back where it was, for the keyboard and for a screen
    // reader that follows it. A window manager would hand the window back its
    // focus; without one (or with one that does not) nothing else would.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const QPointer<QWidget> window = QApplication::activeWindow();
    box.exec();
    if (window != nullptr && QApplication::activeWindow() != window) {
        window->activateWindow();
    }
    if (focus != nullptr && focus->isVisible() && focus->isEnabled()) {
        focus->setFocus(Qt::OtherFocusReason);
    }
}

void ShowInputError(QWidget* parent, const QString& text) {
    ShowMessageBox(parent, QMessageBox::NoIcon, QStringLiteral("Error"), text);
}

}  // namespace kyr
