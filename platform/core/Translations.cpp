/*
 * Installs two translators on the application object, at most once per process: Qt's European
 * Portuguese texts from Qt's translations folder, and the platform's texts from a resource built
 * into this library.
 */
#include "platform/core/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

void InstallTranslations() {
    // The compiled translation is a resource of this static library.
    Q_INIT_RESOURCE(platform_translations);
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // The application object owns each translator, even when its load fails and it is never
    // installed.
    auto* qtTexts = new QTranslator(QCoreApplication::instance());
    if (qtTexts->load(QStringLiteral("qt_pt_PT"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    auto* platformTexts = new QTranslator(QCoreApplication::instance());
    if (platformTexts->load(QStringLiteral(":/translations/platform_pt_PT.qm")))
        QCoreApplication::installTranslator(platformTexts);
}
