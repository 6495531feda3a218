#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QPlainTextEdit;

namespace kyr {

// Puts a long text into a read-only view a slice per turn of the event loop,
// so that laying it out never holds the console: the first slice is there at
// once, the rest follows while the operator already reads and scrolls. Every
// slice is shown in the view's own face (see DrawableText).
class SlicedText : public QObject {
    Q_OBJECT
  public:
    // The next piece of a text made as it is shown; an empty piece ends it.
    using Source = std::function<QString()>;

    explicit SlicedText(QPlainTextEdit* view);

    // Replaces the view's text; a load still under way is given up.
    void Load(QString text);
    // The same for a text that is itself made a piece per slice (the text of
    // a big record): nothing is made before it is needed.
    void Load(Source source);
    bool Loading() const { return static_cast<bool>(m_source); }
    // Slices put in since the last Load.
    int Slices() const { return m_slices; }

  signals:
    void Loaded();

  private:
    void AppendSlice();

    QPointer<QPlainTextEdit> m_view;
    Source m_source;
    int m_generation = 0;
    int m_slices = 0;
};

}  // namespace kyr
