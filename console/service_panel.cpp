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

ServicePanel::ServicePanel(const WindowControls& controls, ConsoleState& state, QWidget* window)
    : m_controls(controls), m_state(state), m_window(window) {}

void ServicePanel::AddToEverySelector(const QString& item) {
    for (int r = 0; r < kServiceCount; ++r) {
        m_controls.cmbSrc[r]->addItem(item);
        m_controls.cmbDes[r]->addItem(item);
    }
}

void ServicePanel::SelectDisabledEverywhere() {
    for (int r = 0; r < kServiceCount; ++r) {
        m_controls.cmbSrc[r]->setCurrentIndex(0);
        m_controls.cmbDes[r]->setCurrentIndex(0);
    }
}

void ServicePanel::ShowTable(int i) {
    const typService& record = m_state.gServices[i];
    const ServiceTabControls& tabs = m_controls.services;
    tabs.txtName[i]->setText(ToQString(record.ServiceName));
    tabs.txtIn[3 * i]->setText(ToQString(record.InputLineId));
    tabs.txtIn[3 * i + 1]->setText(ToQString(record.InputMuxId));
    tabs.txtIn[3 * i + 2]->setText(ToQString(record.InputPgmId));
    tabs.txtOut[3 * i]->setText(ToQString(record.OutputLineId));
    tabs.txtOut[3 * i + 1]->setText(ToQString(record.OutputMuxId));
    tabs.txtOut[3 * i + 2]->setText(ToQString(record.OutputPgmId));
    // Checking the box raises its change at once, which runs UpdateMirrorControls.
    tabs.chkMirror[i]->setChecked(record.MirrorEnable);
    tabs.txtMirrorIn[3 * i]->setText(ToQString(record.MirrorInputLineId));
    tabs.txtMirrorIn[3 * i + 1]->setText(ToQString(record.MirrorInputMuxId));
    tabs.txtMirrorIn[3 * i + 2]->setText(ToQString(record.MirrorInputPgmId));
}

void ServicePanel::ReadTable(int i) {
    typService& record = m_state.gServices[i];
    const ServiceTabControls& tabs = m_controls.services;
    record.ServiceName = Trimmed(tabs.txtName[i]);
    record.InputLineId = Trimmed(tabs.txtIn[3 * i]);
    record.InputMuxId = Trimmed(tabs.txtIn[3 * i + 1]);
    record.InputPgmId = Trimmed(tabs.txtIn[3 * i + 2]);
    record.OutputLineId = Trimmed(tabs.txtOut[3 * i]);
    record.OutputMuxId = Trimmed(tabs.txtOut[3 * i + 1]);
    record.OutputPgmId = Trimmed(tabs.txtOut[3 * i + 2]);
    record.MirrorEnable = tabs.chkMirror[i]->isChecked();
    record.MirrorInputLineId = Trimmed(tabs.txtMirrorIn[3 * i]);
    record.MirrorInputMuxId = Trimmed(tabs.txtMirrorIn[3 * i + 1]);
    record.MirrorInputPgmId = Trimmed(tabs.txtMirrorIn[3 * i + 2]);
}

void ServicePanel::PopulateServicePanel() {
    AddToEverySelector(QStringLiteral("Disabled"));
    for (int i = 0; i < kServiceCount; ++i) {
        ShowTable(i);
        AddToEverySelector(ToQString(m_state.gServices[i].ServiceName));
    }
    SelectDisabledEverywhere();
}

void ServicePanel::UpdateMirrorControls() {
    const ServiceTabControls& tabs = m_controls.services;
    for (int i = 0; i < kServiceCount; ++i) {
        const bool on = tabs.chkMirror[i]->isChecked();
        tabs.frameMirror[i]->setEnabled(on);
        for (int k = 0; k < 3; ++k) {
            tabs.lblMirrorIn[3 * i + k]->setEnabled(on);
        }
        for (int k = 0; k < 3; ++k) {
            tabs.txtMirrorIn[3 * i + k]->setEnabled(on);
        }
    }
}

void ServicePanel::ApplyAndSave() {
    for (int r = 0; r < kServiceCount; ++r) {
        m_controls.cmbSrc[r]->clear();
        m_controls.cmbDes[r]->clear();
    }
    AddToEverySelector(QStringLiteral("Disabled"));
    for (int i = 0; i < kServiceCount; ++i) {
        ReadTable(i);
        AddToEverySelector(ToQString(m_state.gServices[i].ServiceName));
    }
    const WriteResult saved = SaveServices(m_state.settingsPath, m_state.gServices);
    SelectDisabledEverywhere();
    if (!saved.ok) {
        const QString file = QString::fromStdU16String(m_state.settingsPath.u16string());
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
