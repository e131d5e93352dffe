#pragma once

// Maps the Windows face names that window and report layouts use to installed metric-compatible
// faces (Liberation), so that widths measured in millimetres hold, and the
// bitmap faces to their nearest installed ones. Idempotent.
void InstallFontSubstitutions();
