#pragma once

#include <QString>
#include <functional>

// One step of start-up as it happens: its name and the splash window's
// progress position at that moment (-1 while there is no splash window).
struct StartupStep {
    QString name;
    int position = -1;
};
inline bool operator==(const StartupStep& a, const StartupStep& b) {
    return a.name == b.name && a.position == b.position;
}

using StartupObserver = std::function<void(const StartupStep&)>;

// The program: sets up the application object under a splash window,
// creates the long-lived objects in their fixed order, then runs the message
// loop until the main window closes. Returns the exit code: 0, or 1 when
// start-up failed (the error is shown in the "Application Error" box).
int ProgramMain();
// The same, reporting each step to `observer` as it is taken; the last
// report before the message loop is "Run".
int ProgramMain(const StartupObserver& observer);
