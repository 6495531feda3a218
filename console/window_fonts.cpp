#include "console/window_fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace kyr {
namespace {

// The system's usual light hinting runs FreeType's auto-hinter, which first
// measures each face it meets (its blue zones and stem widths): about half a
// millisecond of the first paint for the window's three faces. Light hinting
// keeps the advance widths unhinted, so without it every text keeps its
// width and place; only the vertical edges are left unsnapped.
void WithoutHinting(QFont& font) {
    font.setHintingPreference(QFont::PreferNoHinting);
}

const QString kSansFamily = QStringLiteral("MS Sans Serif");
const QString kPaneFamily = QStringLiteral("Terminal");

// Narrow faces first: the captions were laid out for a narrow 8-point font.
QStringList SansSubstitutes() {
    return {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"),
            QStringLiteral("Liberation Sans"),      QStringLiteral("Arial"),
            QStringLiteral("Nimbus Sans"),          QStringLiteral("DejaVu Sans")};
}

QStringList PaneSubstitutes() {
    return {QStringLiteral("Lucida Console"), QStringLiteral("Liberation Mono"),
            QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")};
}

// The designed face, else the first of its substitutes the machine has, by
// its name in the font database. Asked for a face it lacks, the database
// first sorts every font for the nearest (fontconfig's FcFontSort) before it
// tries the substitutes: about 0.9 ms of a start for the window's three
// fonts, for the same faces. With none of them installed the designed name
// stays, and the database searches as before.
QString InstalledFace(const QString& designed, QStringList substitutes) {
    const QStringList installed = QFontDatabase::families();
    QStringList wanted = std::move(substitutes);
    wanted.prepend(designed);
    for (const QString& name : wanted) {
        for (const QString& family : installed) {
            if (family.compare(name, Qt::CaseInsensitive) == 0) {
                return family;
            }
        }
    }
    return designed;
}

}  // namespace

void InstallFontSubstitutes() {
    QFont::insertSubstitutions(kSansFamily, SansSubstitutes());
    QFont::insertSubstitutions(kPaneFamily, PaneSubstitutes());
}

QFont ControlFont() {
    static const QString face = InstalledFace(kSansFamily, SansSubstitutes());
    QFont font(face);
    font.setPointSizeF(8.25);
    font.setStyleHint(QFont::SansSerif);
    // The designed face is a bitmap font drawn without kerning or ligatures;
    // left unshaped, the substitute looks closer to it, and every caption and
    // text box skips the shaping step: about 0.9 ms of a start, a twentieth.
    font.setStyleStrategy(QFont::PreferNoShaping);
    WithoutHinting(font);
    return font;
}

QFont StatusFont(bool underlined) {
    QFont font = ControlFont();
    font.setBold(true);
    font.setUnderline(underlined);
    return font;
}

QFont PaneFont() {
    static const QString face = InstalledFace(kPaneFamily, PaneSubstitutes());
    QFont font(face);
    font.setPointSizeF(6);
    font.setBold(true);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // A fixed-pitch face has no kerning or ligatures to apply: without the
    // shaping step a pane's text is laid out in about two thirds of the time.
    font.setStyleStrategy(QFont::PreferNoShaping);
    WithoutHinting(font);
    return font;
}

}  // namespace kyr
