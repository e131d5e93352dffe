#pragma once

// What every benchmark needs: a generated clinic database under the alias the
// program opens, timings by the median of runs, and raw SQLite calls to set
// beside the program's own.
#include "tools/DbAdmin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace bench {

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline double timeMs(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

inline long peakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

// Statements stepped through the C API, each column read as text. Each
// statement is prepared once and kept, as a program written against SQLite
// directly would keep it.
struct Raw {
    explicit Raw(const QString& file) {
        sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~Raw() {
        for (auto& kept : prepared)
            sqlite3_finalize(kept.second);
        sqlite3_close_v2(db);
    }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    // Steps until `limit` rows, or until `stop` says so of a row; returns the rows read.
    int steps(const QString& sql, const std::vector<QByteArray>& params = {}, int limit = -1,
              const std::function<bool(sqlite3_stmt*)>& stop = {}) {
        sqlite3_stmt*& s = prepared[sql];
        if (!s)
            sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr);
        for (size_t i = 0; i < params.size(); ++i)
            sqlite3_bind_text(s, int(i + 1), params[i].constData(), -1, SQLITE_TRANSIENT);
        int n = 0;
        while ((limit < 0 || n < limit) && sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                sqlite3_column_text(s, c);
            ++n;
            if (stop && stop(s))
                break;
        }
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return n;
    }
    sqlite3* db = nullptr;
    std::map<QString, sqlite3_stmt*> prepared;
};

// The first row whose name begins with `prefix` in the patients' name order:
// one range of the name index, as the engine itself seeks it.
inline QString NamePrefixStatement() {
    return QStringLiteral("select NF, NOME from bddid where NOME >= ?1 collate nocase and NOME < "
                          "?2 collate nocase order by NOME collate nocase, NF limit 1");
}
inline std::vector<QByteArray> NamePrefixBounds(const QString& prefix) {
    std::u32string past = prefix.toStdU32String();
    past.back() += 1;
    return {prefix.toUtf8(), QString::fromStdU32String(past).toUtf8()};
}

// Command-line settings: --patients N --exams M (per patient) --runs R --folder DIR.
struct Settings {
    int patients = 200000;
    int exams = 5;
    int runs = 7;
    QString folder;
};

inline Settings ReadSettings(const QStringList& args) {
    Settings s;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--patients"))
            s.patients = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--exams"))
            s.exams = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            s.runs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--folder"))
            s.folder = args[i + 1];
    }
    return s;
}

// Generates the database in the settings' folder (a temporary one when none
// is given) unless it is there already, registers it as the program's alias
// in a private alias file and returns the database file. A database generated
// once in a given folder is reused by later runs.
inline QString PrepareDatabase(Settings& settings, const QTemporaryDir& temp) {
    if (settings.folder.isEmpty())
        settings.folder = temp.filePath(QStringLiteral("bench"));
    const QString file = dbadmin::DatabaseFile(settings.folder);
    if (!QFile::exists(file)) {
        std::printf("generating %d patients with %d exams each in %s ...\n", settings.patients,
                    settings.exams, qPrintable(settings.folder));
        double ms = timeMs([&] {
            dbadmin::CreateDatabase(settings.folder);
            dbadmin::Generate(settings.folder, {settings.patients, settings.exams, 1, QDate()});
        });
        std::printf("generated in %.1f s\n", ms / 1000);
    }
    const QString config = temp.filePath(QStringLiteral("aliases.ini"));
    dbadmin::RegisterAlias(config, QStringLiteral("Orvanda2"), settings.folder);
    qputenv("DBENGINE_CONFIG", config.toLocal8Bit());
    return file;
}

struct Row {
    const char* what;
    std::vector<double> ours, raw;
};

inline void PrintRows(const std::vector<Row>& rows) {
    std::printf("\n%-48s %12s %12s %8s\n", "median of runs (ms)", "ulmaro", "raw sqlite", "ratio");
    for (const Row& r : rows) {
        double a = median(r.ours), b = median(r.raw);
        std::printf("%-48s %12.3f %12.3f %8.2f\n", r.what, a, b, b > 0 ? a / b : 0.0);
    }
    std::printf("peak memory: %.1f MiB\n", peakKb() / 1024.0);
}

} // namespace bench
