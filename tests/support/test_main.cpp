#include "platform/core/Translations.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test executable runs inside one QApplication, so window tests and
// data tests share the same start.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // The program's texts, as the program loads them.
    InstallTranslations();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
