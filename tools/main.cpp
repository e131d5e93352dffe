/*
 * Starts the admin tool: hands its arguments and its stdout and stderr streams to RunCommandLine
 * and returns that code.
 */
#include "tools/DbAdmin.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return dbadmin::RunCommandLine(QCoreApplication::arguments(), out, err);
}
