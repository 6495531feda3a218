#pragma once

#include <QMessageBox>
#include <QString>

namespace kyr {

// One modal message box with a single OK button; returns when it is closed.
void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                    const QString& text);

// An operator input error: title "Error", OK, no icon.
void ShowInputError(QWidget* parent, const QString& text);

}  // namespace kyr
