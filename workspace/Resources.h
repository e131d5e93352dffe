#pragma once

#include <QIcon>
#include <QString>

// Registers the pictures compiled into the workspace library. A static
// library's resources are not registered on their own; every form that shows
// a picture calls this first. Calling it again does nothing.
void LoadWorkspaceResources();

// The layouts name the classic small bitmap face; a narrow face of the same
// metrics family stands in for it. Calling it again does nothing.
void SubstituteSmallFonts();

// A button's glyph: the picture ":/pictures/<name>.png" and its disabled
// twin "<name>-disabled.png".
QIcon LoadGlyph(const QString& name);
