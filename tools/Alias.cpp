#include "tools/DbAdmin.h"

#include "platform/data/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

namespace dbadmin {

namespace {

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// The engine reads the file line by line: "[name]" opens a section (names
// compared without case), "PATH=" gives the folder as raw UTF-8 text, trimmed,
// with one pair of surrounding quotes removed. Values are written so that this
// reading gives them back unchanged.
bool isSectionHeader(const QString& line, QString* name) {
    QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')) || !trimmed.endsWith(QLatin1Char(']')))
        return false;
    *name = trimmed.mid(1, trimmed.size() - 2).trimmed();
    return true;
}

bool hasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

void checkAlias(const QString& alias) {
    if (alias.isEmpty() || alias.trimmed() != alias || hasLineBreak(alias) ||
        alias.contains(QLatin1Char('[')) || alias.contains(QLatin1Char(']')))
        fail(QStringLiteral("invalid alias name \"%1\"").arg(alias));
}

QString storedFolder(const QString& folder) {
    // A relative folder would be resolved against the program's working folder.
    QString absolute = QFileInfo(folder).absoluteFilePath();
    bool quoted = absolute.size() >= 2 && absolute.startsWith(QLatin1Char('"')) &&
                  absolute.endsWith(QLatin1Char('"'));
    if (folder.isEmpty() || absolute.trimmed() != absolute || hasLineBreak(absolute) || quoted)
        fail(QStringLiteral("the folder \"%1\" cannot be written to an alias file").arg(folder));
    return absolute;
}

QStringList readLines(const QString& configFile) {
    QFile file(configFile);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read the alias file %1: %2")
                 .arg(configFile, file.errorString()));
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QString DefaultConfigFile() {
    return AliasConfigFile();
}

void RegisterAlias(const QString& configFile, const QString& alias, const QString& folder) {
    if (configFile.isEmpty())
        fail(QStringLiteral("no alias file given"));
    checkAlias(alias);
    const QStringList section = {QStringLiteral("[%1]").arg(alias),
                                 QStringLiteral("PATH=") + storedFolder(folder)};

    QFileInfo info(configFile);
    if (info.exists() && !info.isFile())
        fail(QStringLiteral("the alias file %1 is not a file").arg(configFile));

    // Every section of that name is replaced by one, where the first stood;
    // all other lines, comments included, stay as they were.
    QStringList out;
    bool written = false, skipping = false;
    for (const QString& line : readLines(configFile)) {
        QString name;
        if (isSectionHeader(line, &name)) {
            skipping = name.compare(alias, Qt::CaseInsensitive) == 0;
            if (skipping && !written) {
                out << section << QString();
                written = true;
            }
        }
        if (!skipping)
            out << line;
    }
    while (!out.isEmpty() && out.last().trimmed().isEmpty())
        out.removeLast();
    if (!written) {
        if (!out.isEmpty())
            out << QString();
        out << section;
    }

    if (!QDir().mkpath(info.absolutePath()))
        fail(QStringLiteral("cannot create the folder of the alias file %1").arg(configFile));
    QSaveFile file(configFile);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write((out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0 ||
        !file.commit())
        fail(QStringLiteral("cannot write the alias file %1: %2")
                 .arg(configFile, file.errorString()));
}

} // namespace dbadmin
