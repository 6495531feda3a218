#pragma once

#include <QString>
#include <cstddef>
#include <filesystem>

#include "config/service_table.h"
#include "console/control_groups.h"

class QWidget;

namespace kyr {

// The services configuration panel: fills the tabs and the sixteen splice
// selectors from the table, keeps the mirror controls in line with their
// check boxes, and applies and saves the panel.
class ServicePanel {
  public:
    // table: the staging copy of the settings file at settingsPath.
    ServicePanel(const ServiceTabControls& tabs, SpliceSelectors selectors, ServiceTable& table,
                 std::filesystem::path settingsPath, QWidget* window);

    void PopulateServicePanel();
    void UpdateMirrorControls();
    void ApplyAndSave();  // the click of "Apply and Save Settings"

  private:
    void AddToEverySelector(const QString& item);
    void SelectDisabledEverywhere();
    void ShowTable(std::size_t service);
    void ReadTable(std::size_t service);

    const ServiceTabControls& m_tabs;
    SpliceSelectors m_selectors;
    ServiceTable& m_table;
    std::filesystem::path m_settingsPath;
    QWidget* m_window;
};

}  // namespace kyr
