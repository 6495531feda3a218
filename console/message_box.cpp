#include "console/message_box.h"

namespace kyr {

void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                    const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("messageBox"));
    box.exec();
}

void ShowInputError(QWidget* parent, const QString& text) {
    ShowMessageBox(parent, QMessageBox::NoIcon, QStringLiteral("Error"), text);
}

}  // namespace kyr
