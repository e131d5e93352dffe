#include "workspace/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerPictures() {
    Q_INIT_RESOURCE(ulmaro);
}

void LoadWorkspaceResources() {
    static const bool loaded = (registerPictures(), true);
    (void)loaded;
}

