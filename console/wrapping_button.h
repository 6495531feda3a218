#pragma once

#include <QPushButton>

namespace kyr {

// A push button whose caption wraps over several lines, as the tall test
// buttons and "Apply and Save Settings" need; text() stays the exact caption.
class WrappingButton : public QPushButton {
    Q_OBJECT
  public:
    WrappingButton(const QString& caption, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kyr
