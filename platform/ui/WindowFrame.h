#pragma once

class QWidget;

// Asks the window manager for a fixed dialog frame: a title bar and a border
// without buttons (no system menu, minimise, maximise or close box), moved
// but never resized. Qt's own request for a title without buttons leaves the
// decorations unsaid, and a window manager then draws them all. Nothing
// changes on platforms other than X11.
void SetDialogFrameWithoutButtons(QWidget* window);
