#pragma once

#include "platform/data/Fields.h"
#include "platform/data/Sqlite.h"

// How field kinds meet the declared SQL types and the stored values.

// A column of a table or a statement's result, as the engine declares it.
struct SqlColumn {
    // Whether the column is its table's INTEGER PRIMARY KEY; a statement's
    // result does not tell, so a field of either kind binds to it.
    enum RowIdAlias { No, Yes, Maybe };
    QString name;
    QString declType;
    RowIdAlias rowIdAlias = No;
};

// Whether a column declared as `declType` can hold a field of `kind`; an
// empty declared type (an expression in a query) holds anything.
bool KindMatchesColumn(TFieldType kind, const QString& declType, bool rowIdAlias);
// The declared SQL type that a new column of `kind` gets (`size`: text width).
QString ColumnTypeOf(TFieldType kind, int size = 0);
// The field kind for a column when no field is declared; `size` gets the text width.
TFieldType KindOfColumn(const QString& declType, bool rowIdAlias, int* size);
// A stored column value in the field kind's in-memory form.
QVariant ReadColumn(const Statement& statement, int column, TFieldType kind);
// An in-memory value in the form it is stored in (ISO text for dates, 0/1).
QVariant StorageValue(TFieldType kind, const QVariant& value);
