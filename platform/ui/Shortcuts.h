#pragma once

#include <QKeySequence>

class QAction;
class QMenuBar;
class QWidget;

// Makes the shortcut keys of `mainWindow`'s menu act in every window of the
// program while the main window is enabled and no modal window blocks it.
// Such a key goes to the menu before the focused control sees it; the key of
// a disabled item is swallowed and does nothing.
void InstallMainMenuShortcuts(QWidget* mainWindow, QMenuBar* menu);
void RemoveMainMenuShortcuts(QMenuBar* menu);

// The item of the registered menus whose shortcut is `key`, if any (also a
// disabled one), whether or not the keys would act now.
QAction* MainMenuActionFor(const QKeySequence& key);
