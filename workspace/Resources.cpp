/*
 * Registers the compiled-in pictures on first use and builds button glyphs from them.
 */
#include "workspace/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerPictures() {
    Q_INIT_RESOURCE(ulmaro);
}

void LoadWorkspaceResources() {
    // A function-local static runs the registration once, even across threads.
    static const bool loaded = (registerPictures(), true);
    (void)loaded;
}

QIcon LoadGlyph(const QString& name) {
    LoadWorkspaceResources();
    const QString path = QStringLiteral(":/pictures/") + name;
    QIcon glyph;
    glyph.addFile(path + QStringLiteral(".png"), QSize(), QIcon::Normal);
    glyph.addFile(path + QStringLiteral("-disabled.png"), QSize(), QIcon::Disabled);
    return glyph;
}
