#pragma once

#include "platform/data/Database.h"
#include "platform/data/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <sqlite3.h>

// The database file of an alias folder, reached past the program's tables
// and queries: to set a case up (the file is made when missing) and to check
// what was stored.
class StoredDatabase {
public:
    explicit StoredDatabase(const QString& folder)
        : connection_(QDir(folder).filePath(QString::fromLatin1(kDatabaseFileName)),
                      Connection::Mode::CreateNew) {}

    // Every row, each value by its storage class (integer, real, text, null);
    // the parameters bind in order.
    QList<QList<QVariant>> Rows(const QString& sql, const QVariantList& parameters = {}) const {
        Statement statement = connection_.Prepare(sql);
        for (int i = 0; i < parameters.size(); ++i)
            statement.Bind(i + 1, parameters[i]);
        QList<QList<QVariant>> rows;
        while (statement.Step()) {
            QList<QVariant> row;
            for (int i = 0; i < statement.ColumnCount(); ++i)
                row << statement.Column(i);
            rows << row;
        }
        return rows;
    }
    // The first row as the engine writes its values as text; null stays null.
    QList<QVariant> TextRow(const QString& sql) const {
        Statement statement = connection_.Prepare(sql);
        QList<QVariant> row;
        if (statement.Step())
            for (int i = 0; i < statement.ColumnCount(); ++i)
                row << (statement.ColumnIsNull(i) ? QVariant() : QVariant(statement.ColumnText(i)));
        return row;
    }
    // The first value of the first row; invalid when there is no row.
    QVariant Value(const QString& sql, const QVariantList& parameters = {}) const {
        const QList<QList<QVariant>> rows = Rows(sql, parameters);
        return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
    }
    // Statements separated by semicolons.
    void Exec(const QString& sql) const { connection_.Exec(sql); }

private:
    Connection connection_;
};

// The first column of the rows that a copy of the folder's database file
// alone holds, without the side files the engine keeps beside it: read with
// plain SQLite in a folder of its own, as a backup of the file is read.
inline QStringList FirstColumnInACopyOfTheMainFile(const QString& folder, const char* sql) {
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath(QStringLiteral("copia.sqlite"));
    if (!QFile::copy(QDir(folder).filePath(QString::fromLatin1(kDatabaseFileName)), copy))
        return {QStringLiteral("<no file>")};
    sqlite3* db = nullptr;
    QStringList values;
    sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        values << QString::fromUtf8(sqlite3_errmsg(db));
    while (statement && sqlite3_step(statement) == SQLITE_ROW)
        values << QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return values;
}
