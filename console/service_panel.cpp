#include "console/service_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "console/message_box.h"
#include "console/qt_text.h"
#include "text/text_rules.h"

namespace kyr {
namespace {

std::string Trimmed(const QLineEdit* box) {
    return TrimSpaces(box->text().toStdString());
}

}  // namespace

ServicePanel::ServicePanel(const ServiceTabControls& tabs, SpliceSelectors selectors,
                           ServiceTable& table, std::filesystem::path settingsPath, QWidget* window)
    : m_tabs(tabs),
      m_selectors(selectors),
      m_table(table),
      m_settingsPath(std::move(settingsPath)),
      m_window(window) {}

void ServicePanel::AddToEverySelector(const QString& item) {
    for (std::size_t r = 0; r < kServiceCount; ++r) {
        m_selectors.sources[r]->addItem(item);
        m_selectors.destinations[r]->addItem(item);
    }
}

void ServicePanel::SelectDisabledEverywhere() {
    for (std::size_t r = 0; r < kServiceCount; ++r) {
        m_selectors.sources[r]->setCurrentIndex(0);
        m_selectors.destinations[r]->setCurrentIndex(0);
    }
}

void ServicePanel::ShowTable(std::size_t i) {
    const typService& record = m_table[i];
    const ServiceTabControls& tabs = m_tabs;
    tabs.nameBoxes[i]->setText(ToQString(record.ServiceName));
    tabs.inputBoxes[3 * i]->setText(ToQString(record.InputLineId));
    tabs.inputBoxes[3 * i + 1]->setText(ToQString(record.InputMuxId));
    tabs.inputBoxes[3 * i + 2]->setText(ToQString(record.InputPgmId));
    tabs.outputBoxes[3 * i]->setText(ToQString(record.OutputLineId));
    tabs.outputBoxes[3 * i + 1]->setText(ToQString(record.OutputMuxId));
    tabs.outputBoxes[3 * i + 2]->setText(ToQString(record.OutputPgmId));
    // Checking the box raises its change at once, which runs UpdateMirrorControls.
    tabs.mirrorChecks[i]->setChecked(record.MirrorEnable);
    tabs.mirrorBoxes[3 * i]->setText(ToQString(record.MirrorInputLineId));
    tabs.mirrorBoxes[3 * i + 1]->setText(ToQString(record.MirrorInputMuxId));
    tabs.mirrorBoxes[3 * i + 2]->setText(ToQString(record.MirrorInputPgmId));
}

void ServicePanel::ReadTable(std::size_t i) {
    typService& record = m_table[i];
    const ServiceTabControls& tabs = m_tabs;
    record.ServiceName = Trimmed(tabs.nameBoxes[i]);
    record.InputLineId = Trimmed(tabs.inputBoxes[3 * i]);
    record.InputMuxId = Trimmed(tabs.inputBoxes[3 * i + 1]);
    record.InputPgmId = Trimmed(tabs.inputBoxes[3 * i + 2]);
    record.OutputLineId = Trimmed(tabs.outputBoxes[3 * i]);
    record.OutputMuxId = Trimmed(tabs.outputBoxes[3 * i + 1]);
    record.OutputPgmId = Trimmed(tabs.outputBoxes[3 * i + 2]);
    record.MirrorEnable = tabs.mirrorChecks[i]->isChecked();
    record.MirrorInputLineId = Trimmed(tabs.mirrorBoxes[3 * i]);
    record.MirrorInputMuxId = Trimmed(tabs.mirrorBoxes[3 * i + 1]);
    record.MirrorInputPgmId = Trimmed(tabs.mirrorBoxes[3 * i + 2]);
}

void ServicePanel::PopulateServicePanel() {
    AddToEverySelector(QStringLiteral("Disabled"));
    for (std::size_t i = 0; i < kServiceCount; ++i) {
        ShowTable(i);
        AddToEverySelector(ToQString(m_table[i].ServiceName));
    }
    SelectDisabledEverywhere();
}

void ServicePanel::UpdateMirrorControls() {
    const ServiceTabControls& tabs = m_tabs;
    for (std::size_t i = 0; i < kServiceCount; ++i) {
        const bool on = tabs.mirrorChecks[i]->isChecked();
        tabs.mirrorFrames[i]->setEnabled(on);
        for (std::size_t k = 0; k < 3; ++k) {
            tabs.mirrorCaptions[3 * i + k]->setEnabled(on);
        }
        for (std::size_t k = 0; k < 3; ++k) {
            tabs.mirrorBoxes[3 * i + k]->setEnabled(on);
        }
    }
}

void ServicePanel::ApplyAndSave() {
    for (std::size_t r = 0; r < kServiceCount; ++r) {
        m_selectors.sources[r]->clear();
        m_selectors.destinations[r]->clear();
    }
    AddToEverySelector(QStringLiteral("Disabled"));
    for (std::size_t i = 0; i < kServiceCount; ++i) {
        ReadTable(i);
        AddToEverySelector(ToQString(m_table[i].ServiceName));
    }
    const WriteResult saved = SaveServices(m_settingsPath, m_table);
    SelectDisabledEverywhere();
    if (!saved.ok) {
        const QString file = QString::fromStdU16String(m_settingsPath.u16string());
        ShowMessageBox(m_window, QMessageBox::Warning, QStringLiteral("Save INI"),
                       QStringLiteral("Your settings could not be saved to the INI file %1.\n\n"
                                      "Reason: %2")
                           .arg(file, QString::fromStdString(saved.error)));
        return;
    }
    ShowMessageBox(m_window, QMessageBox::Information, QStringLiteral("Save INI"),
                   QStringLiteral("Your settings have been saved to a INI file."));
}

}  // namespace kyr
