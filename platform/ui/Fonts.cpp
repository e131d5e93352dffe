#include "platform/ui/Fonts.h"

#include <QFont>
#include <QStringList>

void InstallFontSubstitutions() {
    static const bool installed = [] {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Helvetica"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"),
                                  QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"),
                                  QStringLiteral("Liberation Serif"));
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
        // The bitmap faces: the unit labels' small one has no twin, a narrow
        // face of the same family is closest; the fixed system face gets a
        // monospaced face with its heavy strokes.
        QFont::insertSubstitutions(
            QStringLiteral("Small Fonts"),
            {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Liberation Sans")});
        QFont::insertSubstitution(QStringLiteral("Fixedsys"), QStringLiteral("DejaVu Sans Mono"));
        return true;
    }();
    (void)installed;
}
