#pragma once

#include <QFont>
#include <QRawFont>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace kyr {

// The characters one face draws by itself. For a character its face lacks,
// Qt searches every installed font for one that has it, and for a script
// that needs shaping it warns ("OpenType support missing ...") about each font
// that cannot shape it; a binary record turned into text holds thousands of
// such characters, and the search held the window for over 100 ms. A
// character the face cannot draw unshaped is shown instead as the "\xNN" of
// its UTF-8 bytes, the way VisibleBytes shows bytes that no font draws.
class DrawableText {
  public:
    explicit DrawableText(const QFont& font);

    // One per face, kept for the life of the program (the GUI thread's).
    static const DrawableText& For(const QFont& font);

    bool Draws(char32_t c) const;
    // The text with every character the face cannot draw written out.
    QString Of(const QString& text) const;

  private:
    QRawFont m_face;
    // What is known of each character of the first plane: 0 not yet, 1 drawn, 2 not.
    mutable std::vector<std::uint8_t> m_known;
};

}  // namespace kyr
