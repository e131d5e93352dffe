#pragma once

#include "platform/data/Fields.h"

#include <QList>
#include <QString>
#include <QStringList>

// The exam database's description, one row per column: the data module
// declares its fields from it and the admin tool builds its tables from it,
// so a column's kind is written once. No widgets here: the admin tool, the
// benchmarks and the tests read it too.

enum ColumnFlag : unsigned {
    cfNone = 0,
    cfRequired = 1,
    cfReadOnly = 2,
    // Kept in the file for the advanced search; the data module declares no field.
    cfNoField = 4,
    // Missing from an older clinic's file; the program adds it at start-up.
    cfAddedAtStart = 8,
};

struct ColumnDecl {
    const char* name;
    TFieldType kind;
    int size; // a text's width; a memo's size in the data set
    unsigned flags;
    const char* displayLabel;
    const char* displayFormat;

    // The declared SQL type a new column gets.
    QString SqlType() const;
};

struct IndexDecl {
    const char* name;
    QStringList columns;
    const char* definition; // the column list as the CREATE INDEX statement writes it
};

struct TableDecl {
    const char* sqlName;  // as the admin tool creates it: "eco"
    const char* fileName; // as the program's tables name it: "eco.DB"
    QList<ColumnDecl> columns;
    QList<IndexDecl> indexes;
};

// Every table, in creation order.
const QList<TableDecl>& ExamDatabaseTables();
// One table by its SQL name, without regard to case; throws std::invalid_argument.
const TableDecl& ExamDatabaseTable(const QString& sqlName);
