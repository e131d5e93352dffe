#pragma once

#include "platform/core/DateTime.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

// A private alias file in a temporary folder, the Portuguese format settings
// (dates dd-MM-yyyy, thousands separator '.') and a fixed clock. Restores the
// system's settings and clock when it goes out of scope.
class TestEnvironment {
public:
    TestEnvironment() {
        previousConfig_ = qgetenv("DBENGINE_CONFIG");
        qputenv("DBENGINE_CONFIG", AliasFile().toLocal8Bit());
        TFormatSettings s;
        s.ShortDateFormat = QStringLiteral("dd-MM-yyyy");
        s.LongDateFormat = QStringLiteral("dddd, d 'de' MMMM 'de' yyyy");
        s.LongTimeFormat = QStringLiteral("hh:mm:ss");
        s.ThousandSeparator = QLatin1Char('.');
        s.DecimalSeparator = QLatin1Char(',');
        SetFormatSettings(s);
        SetNow(EncodeDate(2025, 1, 1) + EncodeTime(10, 30, 0, 0));
    }
    ~TestEnvironment() {
        if (previousConfig_.isEmpty())
            qunsetenv("DBENGINE_CONFIG");
        else
            qputenv("DBENGINE_CONFIG", previousConfig_);
        SetFormatSettings(SystemFormatSettings());
        SetClock(nullptr);
    }

    QString Root() const { return dir_.path(); }
    QString AliasFile() const { return dir_.filePath(QStringLiteral("aliases.ini")); }
    // A new empty folder for a database, registered under `alias`.
    QString AddAlias(const QString& alias, const QString& folderName = QString()) {
        QString folder = dir_.filePath(folderName.isEmpty() ? alias : folderName);
        QDir().mkpath(folder);
        QFile file(AliasFile());
        file.open(QIODevice::Append | QIODevice::Text);
        QTextStream(&file) << "[" << alias << "]\nPATH=" << folder << "\n";
        return folder;
    }
    void SetNow(TDateTime now) {
        now_ = now;
        SetClock([this] { return now_; });
    }
    TDateTime Today() const { return DatePart(now_); }

private:
    QTemporaryDir dir_;
    QByteArray previousConfig_;
    TDateTime now_ = 0;
};
