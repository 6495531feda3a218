#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QPlainTextEdit;

namespace kyr {

// Puts a long text into a read-only view a slice per turn of the event loop,
// so that laying it out never holds the console: the first slice is there at
// once, the rest follows while the operator already reads and scrolls.
class SlicedText : public QObject {
    Q_OBJECT
  public:
    explicit SlicedText(QPlainTextEdit* view);

    // Replaces the view's text; a load still under way is given up.
    void Load(QString text);
    bool Loading() const { return m_at < m_text.size(); }

  signals:
    void Loaded();

  private:
    void AppendSlice();

    QPointer<QPlainTextEdit> m_view;
    QString m_text;
    qsizetype m_at = 0;
    int m_generation = 0;
};

}  // namespace kyr
