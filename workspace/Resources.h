#pragma once

#include <QIcon>
#include <QString>

// Registers the pictures compiled into the workspace library. A static
// library's resources are not registered on their own; every form that shows
// a picture calls this first. Calling it again does nothing.
void LoadWorkspaceResources();

// A button's glyph: the picture ":/pictures/<name>.png" and its disabled
// twin "<name>-disabled.png".
QIcon LoadGlyph(const QString& name);
