#pragma once

#include <QString>

#include "console/console_state.h"
#include "console/window_controls.h"

class QWidget;

namespace kyr {

// The services configuration panel: fills the tabs and the sixteen splice
// selectors from the table, keeps the mirror controls in line with their
// check boxes, and applies and saves the panel.
class ServicePanel {
  public:
    ServicePanel(const WindowControls& controls, ConsoleState& state, QWidget* window);

    void PopulateServicePanel();
    void UpdateMirrorControls();
    void ApplyAndSave();  // the click of "Apply and Save Settings"

  private:
    void AddToEverySelector(const QString& item);
    void SelectDisabledEverywhere();
    void ShowTable(int service);
    void ReadTable(int service);

    const WindowControls& m_controls;
    ConsoleState& m_state;
    QWidget* m_window;
};

}  // namespace kyr
