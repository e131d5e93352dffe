#pragma once

#include "platform/core/Component.h"
#include "platform/data/Sqlite.h"

#include <QHash>
#include <memory>

struct sqlite3;

// The alias file of the engine: DBENGINE_CONFIG, else
// $XDG_CONFIG_HOME/dbengine/aliases.ini (~/.config/... by default).
QString AliasConfigFile();
// The folder of an alias; throws EDatabaseError naming the alias when unknown.
QString AliasFolder(const QString& alias);
constexpr const char* kDatabaseFileName = "database.sqlite";

// A connection to the database of an alias. Tables and queries reach it by
// its DatabaseName.
class TDatabase : public TComponent {
    Q_OBJECT
public:
    explicit TDatabase(QObject* owner = nullptr, const QString& name = QString());
    ~TDatabase() override;

    QString AliasName;
    QString SessionName = QStringLiteral("Default");
    bool LoginPrompt = false;
    QString DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString& name);
    // Connects at load time when set before the layout finishes loading.
    bool ConnectedAtLoad = false;

    bool Connected() const { return db_ != nullptr; }
    void SetConnected(bool connected);
    void Open();
    void Close();
    void Loaded() override;

    sqlite3* Handle() const; // throws when not connected
    // The SQL name of a table file ("eco.DB" -> "eco"), found without regard
    // to case; empty when the database has no such table.
    QString SqlTableName(const QString& tableFileName);
    // Tells open data sets' caches that the schema changed.
    void SchemaChanged() { ++schemaVersion_; }
    int SchemaVersion() const { return schemaVersion_; }

    // The connection that a DatabaseName names, compared without regard to case.
    static TDatabase* Find(const QString& databaseName);

private:
    QString databaseName_;
    sqlite3* db_ = nullptr;
    int schemaVersion_ = 0;
};
