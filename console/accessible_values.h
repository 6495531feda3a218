#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace kyr {

// The labels whose text changes as the console works, made heard by assistive
// technology: each change goes out as an accessibility event, as a screen
// reader hears a change of a control it is not on.

// The connection status: the label reads "Connected", assistive technology
// hears "Connection status: Connected" (a name change of the label).
void ShowLinkStatus(QLabel* status, const QString& text);
QString LinkStatusAnnouncement(const QString& text);

// A byte count ("TX Bytes", "RX Bytes"): its text is the number, read by
// assistive technology as the label's value, each change a value change.
void MarkByteCount(QLabel* count);
void ShowByteCount(QLabel* count, qsizetype bytes);

// A password box: its characters never go out on the accessibility bus (a
// screen reader hears the typing, not the text), its name and focus do.
void MarkSecretBox(QLineEdit* box);

// A change of what a control is doing (a sweep's progress), heard as a new
// description of the control.
void AnnounceProgress(QWidget* control, const QString& text);

// Lets the window be a window to assistive technology (a plain widget reads
// as a filler) and the byte counts carry values; once, before any is asked for.
void InstallAccessibleKinds();

}  // namespace kyr
