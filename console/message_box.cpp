#include "console/message_box.h"

namespace kyr {

void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                    const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("messageBox"));
    // Read out with the box's title: the text is what the box is about.
    box.setAccessibleDescription(text);
    box.exec();
}

void ShowInputError(QWidget* parent, const QString& text) {
    ShowMessageBox(parent, QMessageBox::NoIcon, QStringLiteral("Error"), text);
}

}  // namespace kyr
