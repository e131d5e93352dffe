/*
 * Reads and writes an INI-style file that maps alias names to folders: each alias is a bracketed
 * section whose PATH line gives its folder. AliasConfigFile picks the file from the environment.
 * ReadAliasFolder scans it line by line, and WriteAlias rewrites it, replacing that alias's
 * sections and keeping every other line. Section and key names are compared without regard to
 * case, and failures raise EDatabaseError. Writing goes through QSaveFile, so a failed write
 * leaves the previous file in place.
 */
#include "platform/data/AliasFile.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {

[[noreturn]] void fail(const QString& message) {
    throw EDatabaseError(message);
}

bool isSectionHeader(const QString& line, QString* name) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')) || !trimmed.endsWith(QLatin1Char(']')))
        return false;
    *name = trimmed.mid(1, trimmed.size() - 2).trimmed();
    return true;
}

bool isComment(const QString& trimmed) {
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) ||
           trimmed.startsWith(QLatin1Char('#'));
}

bool hasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

bool isQuoted(const QString& text) {
    return text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'));
}

// The file's lines without trailing blank ones; none when it does not exist.
QStringList readLines(const QString& configFile) {
    QFile file(configFile);
    // A missing file reads as empty, so a lookup returns false and a write creates the file.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read the alias file %1: %2")
                 .arg(configFile, file.errorString()));
    QString text = QString::fromUtf8(file.readAll());
    // CRLF is normalised first so no line keeps a trailing '\r'; dropping trailing blank lines
    // keeps repeated rewrites from growing the file.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

void checkAlias(const QString& alias) {
    // Rejects names that would not read back as the same section header: names with outer blanks
    // (headers are trimmed on reading), brackets or line breaks.
    if (alias.isEmpty() || alias.trimmed() != alias || hasLineBreak(alias) ||
        alias.contains(QLatin1Char('[')) || alias.contains(QLatin1Char(']')))
        fail(QStringLiteral("invalid alias name \"%1\"").arg(alias));
}

QString storedFolder(const QString& folder) {
    // A relative folder would be resolved against the program's working folder.
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    // Rejects a folder whose trimming or quote-stripping on reading would give a different path.
    if (folder.isEmpty() || absolute.trimmed() != absolute || hasLineBreak(absolute) ||
        isQuoted(absolute))
        fail(QStringLiteral("the folder \"%1\" cannot be written to an alias file").arg(folder));
    return absolute;
}

} // namespace

QString AliasConfigFile() {
    // Order of precedence: DBENGINE_CONFIG, then XDG_CONFIG_HOME, then ~/.config.
    QByteArray explicitFile = qgetenv("DBENGINE_CONFIG");
    if (!explicitFile.isEmpty())
        return QString::fromLocal8Bit(explicitFile);
    QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    QString base =
        xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : QString::fromLocal8Bit(xdg);
    return base + QStringLiteral("/dbengine/aliases.ini");
}

bool ReadAliasFolder(const QString& configFile, const QString& alias, QString* folder) {
    bool inSection = false;
    for (const QString& raw : readLines(configFile)) {
        const QString line = raw.trimmed();
        if (isComment(line))
            continue;
        QString name;
        if (isSectionHeader(line, &name)) {
            // A later header of another name ends the match, and a repeated section of the same
            // name matches again; the first PATH found in any matching section wins.
            inSection = name.compare(alias, Qt::CaseInsensitive) == 0;
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        // equals > 0 means a line starting with '=' has no key.
        if (inSection && equals > 0 &&
            line.left(equals).trimmed().compare(QLatin1String("PATH"), Qt::CaseInsensitive) == 0) {
            QString value = line.mid(equals + 1).trimmed();
            // One pair of surrounding quotes is removed, mirroring what storedFolder refuses to
            // write.
            if (isQuoted(value))
                value = value.mid(1, value.size() - 2);
            *folder = value;
            return true;
        }
    }
    return false;
}

void WriteAlias(const QString& configFile, const QString& alias, const QString& folder) {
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
        if (!isComment(line.trimmed()) && isSectionHeader(line, &name)) {
            // Skipping lasts until a header of another name, so comments inside a replaced section
            // are dropped along with it.
            skipping = name.compare(alias, Qt::CaseInsensitive) == 0;
            if (skipping && !written) {
                // The new section is followed by a blank line that separates it from what comes
                // after.
                out << section << QString();
                written = true;
            }
        }
        if (!skipping)
            out << line;
    }
    // Trailing blank lines are dropped so that an appended section gets exactly one blank line
    // before it.
    while (!out.isEmpty() && out.last().trimmed().isEmpty())
        out.removeLast();
    if (!written) {
        if (!out.isEmpty())
            out << QString();
        out << section;
    }

    // Creates the file's folder, such as a missing dbengine folder, before the save.
    if (!QDir().mkpath(info.absolutePath()))
        fail(QStringLiteral("cannot create the folder of the alias file %1").arg(configFile));
    QSaveFile file(configFile);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write((out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0 ||
        !file.commit())
        fail(QStringLiteral("cannot write the alias file %1: %2")
                 .arg(configFile, file.errorString()));
}
