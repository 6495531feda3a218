#include "console/accessible_values.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>

namespace kyr {
namespace {

constexpr const char* kByteCount = "kyrByteCount";
constexpr const char* kSecret = "kyrSecret";
constexpr const char* kMainWindowName = "frmMain";

// A byte count label: a static text whose value is its number.
class ByteCountAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit ByteCountAccessible(QLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText), m_label(label) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return m_label->text();
        }
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return m_label->text().toLongLong(); }
    void setCurrentValue(const QVariant&) override {}  // counted, not set
    QVariant maximumValue() const override { return std::numeric_limits<qint64>::max(); }
    QVariant minimumValue() const override { return qint64{0}; }
    QVariant minimumStepSize() const override { return qint64{1}; }

  private:
    QLabel* m_label;
};

// A box for a secret: a password box with no text interface. The toolkit
// sends every character typed into a password box over the accessibility bus
// in the clear (as the text inserted) where the box has a text interface;
// without one it sends none, and reads neither text nor length.
class SecretBoxAccessible : public QAccessibleWidget {
  public:
    explicit SecretBoxAccessible(QLineEdit* box)
        : QAccessibleWidget(box, QAccessible::EditableText) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.passwordEdit = true;
        s.editable = true;
        return s;
    }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Value ? QString() : QAccessibleWidget::text(kind);
    }
};

// The label or box's interface may have been made and kept as it was built
// (even before assistive technology is known to listen): it is made anew, of
// its kind. Asking is cheap: the factory answers for a marked control.
template <typename Kind>
void RemakeAccessible(QWidget* widget) {
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget)) {
        if (dynamic_cast<Kind*>(made) == nullptr) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
    }
}

QAccessibleInterface* AccessibleKind(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    if (auto* label = qobject_cast<QLabel*>(widget);
        label && label->property(kByteCount).toBool()) {
        return new ByteCountAccessible(label);
    }
    if (auto* box = qobject_cast<QLineEdit*>(widget); box && box->property(kSecret).toBool()) {
        return new SecretBoxAccessible(box);
    }
    if (widget->isWindow() && widget->objectName() == QLatin1String(kMainWindowName)) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    return nullptr;
}

}  // namespace

QString LinkStatusAnnouncement(const QString& text) {
    if (text.isEmpty()) {
        return QStringLiteral("Connection status");
    }
    return QStringLiteral("Connection status: ") + text;
}

void ShowLinkStatus(QLabel* status, const QString& text) {
    // The poll sets the same text twice a second; only a change is news.
    const QString announced = LinkStatusAnnouncement(text);
    if (status->text() == text && status->accessibleName() == announced) {
        return;
    }
    status->setText(text);
    status->setAccessibleName(announced);  // sends the name change
}

void MarkByteCount(QLabel* count) {
    count->setProperty(kByteCount, true);
    RemakeAccessible<ByteCountAccessible>(count);
}

void MarkSecretBox(QLineEdit* box) {
    box->setProperty(kSecret, true);
    RemakeAccessible<SecretBoxAccessible>(box);
}

void ShowByteCount(QLabel* count, qsizetype bytes) {
    const QString text = QString::number(bytes);
    if (count->text() == text) {
        return;
    }
    count->setText(text);
    QAccessibleValueChangeEvent event(count, qint64{bytes});
    QAccessible::updateAccessibility(&event);
}

void AnnounceProgress(QWidget* control, const QString& text) {
    if (control->accessibleDescription() == text) {
        // The same words again are still news (the next row of a sweep may
        // read alike): cleared first, so the change is sent.
        control->setAccessibleDescription(QString());
    }
    control->setAccessibleDescription(text);
}

void InstallAccessibleKinds() {
    static const bool installed = [] {
        QAccessible::installFactory(AccessibleKind);
        return true;
    }();
    (void)installed;
}

}  // namespace kyr
