#pragma once

#include "platform/data/Database.h"
#include "platform/data/Sqlite.h"

#include <QDir>
#include <QList>
#include <QVariant>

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
