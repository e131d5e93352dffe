#pragma once

// Registers the pictures compiled into the workspace library. A static
// library's resources are not registered on their own; every form that shows
// a picture calls this first. Calling it again does nothing.
void LoadWorkspaceResources();

// The layouts name the classic small bitmap face; a narrow face of the same
// metrics family stands in for it. Calling it again does nothing.
void SubstituteSmallFonts();
