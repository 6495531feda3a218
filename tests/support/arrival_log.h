#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "console_driver.h"

namespace kyr::test {

// Each arrival as the console handled it: the count it showed and, when asked,
// the RX pane's text right after the intake (connected after the intake, so
// run after it).
class ArrivalLog {
  public:
    explicit ArrivalLog(ConsoleDriver& console);

    void KeepTexts() { m_keepTexts = true; }
    int Count() const { return m_count; }
    qint64 Bytes() const { return m_bytes; }
    qint64 LastCount() const { return m_lastCount; }
    const QString& LastText() const { return m_lastText; }
    const QStringList& Texts() const { return m_texts; }
    void Forget() {
        m_lastText.clear();
        m_texts.clear();
    }

  private:
    void Take();

    ConsoleDriver& m_console;
    QObject m_context;
    bool m_keepTexts = false;
    int m_count = 0;
    qint64 m_bytes = 0;
    qint64 m_lastCount = 0;
    QString m_lastText;
    QStringList m_texts;
};

}  // namespace kyr::test
