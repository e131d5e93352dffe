#pragma once

#include "platform/data/DataSet.h"
#include "platform/data/Sqlite.h"

#include <QStringList>
#include <memory>
#include <vector>

class TDatabase;

enum class TParamType { ptUnknown, ptInput };

class TParam {
public:
    QString Name;
    TFieldType DataType = TFieldType::ftUnknown;
    TParamType ParamType = TParamType::ptInput;
    QVariant Value() const { return value_; }
    // Gives an untyped parameter the value's type.
    void SetValue(const QVariant& value);
    void SetAsString(const QString& text) {
        DataType = TFieldType::ftString;
        value_ = text;
    }
    void Clear() { value_ = QVariant(); }
    bool IsNull() const { return !value_.isValid() || value_.isNull(); }
    QVariant BindValue() const;

private:
    QVariant value_;
};

class TParams {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TParam& operator[](int index) { return *items_.at(index); }
    const TParam& operator[](int index) const { return *items_.at(index); }
    TParam* FindParam(const QString& name);
    TParam& ParamByName(const QString& name);
    TParam& CreateParam(TFieldType type, const QString& name, TParamType paramType);
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TParam>> items_;
};

// One SQL statement on a database: opened (rows stepped as they are asked
// for) or executed. The result is read-only.
class TQuery : public TDataSet {
    Q_OBJECT
public:
    explicit TQuery(QObject* owner = nullptr, const QString& name = QString());
    ~TQuery() override;

    QString DatabaseName;
    // On: a new statement's parameter markers become the parameter list.
    bool ParamCheck = true;
    // Held only: nothing applies cached updates.
    bool CachedUpdates = false;
    TParams Params;

    QString SQL() const { return sql_.join(QLatin1Char('\n')); }
    void SetSQL(const QString& text);
    void ClearSQL() { SetSQL(QString()); }
    void AddSQL(const QString& line);
    void ExecSQL();
    bool ReadOnly() const override { return true; }

protected:
    void OpenCursor() override;
    void CloseCursor() override;
    int CursorRowCount() override;
    bool CursorHasRow(int index) override;
    int CursorFetchedCount() const override { return static_cast<int>(rows_.size()); }
    bool CursorAllFetched() const override { return done_; }
    Record CursorRow(int index) override;
    int CursorPost(const Record& record, bool inserting, int index) override;
    int CursorDelete(int index) override;
    int CursorRefresh(int index) override;

private:
    void sqlChanged();
    TDatabase* database() const;
    Statement prepareAndBind();
    bool fetchOne();

    QStringList sql_;
    Statement statement_;
    std::vector<int> columnOfField_;
    std::vector<Record> rows_;
    bool done_ = true;
};

// The parameters of a statement, numbered as the engine binds them: ":name",
// "@name" and "$name" give "name", "?" and "?NNN" an empty name; a name or
// number used twice is one parameter. Quoted text and comments are skipped.
QStringList ParseParameterMarkers(const QString& sql);
