#pragma once

#include <QFont>
#include <QRawFont>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace kyr {

// The characters a font's own faces draw: the face of each of its families
// and of their substitutes. For a character none of them has, Qt searches
// every installed font for one that has it, and for a script that needs
// shaping it warns ("OpenType support missing ...") about each font that
// cannot shape it; a binary record turned into text holds thousands of such
// characters, and the search held the window for over 100 ms. A character
// that the faces cannot draw unshaped is shown instead as the "\xNN" of its
// UTF-8 bytes, the way VisibleBytes shows bytes that no font draws.
class DrawableText {
  public:
    explicit DrawableText(const QFont& font);

    // One per face, kept for the life of the program (the GUI thread's).
    static const DrawableText& For(const QFont& font);

    bool Draws(char32_t c) const {
        if (c < m_known.size() && m_known[c] != 0) [[likely]] {
            return m_known[c] == 1;
        }
        return Learn(c);
    }
    // The text with every character the face cannot draw written out.
    QString Of(const QString& text) const;

  private:
    bool Learn(char32_t c) const;

    std::vector<QRawFont> m_faces;
    // What is known of each character of the first plane: 0 not yet, 1 drawn, 2 not.
    mutable std::vector<std::uint8_t> m_known;
};

}  // namespace kyr
