#pragma once

#include "platform/data/DataModule.h"
#include "platform/data/DataSource.h"
#include "platform/data/Database.h"
#include "platform/data/Query.h"
#include "platform/data/Table.h"

// The main window's side of the one call the exam database makes into the
// workspace: after an exam is stored, the style buttons are raised.
class TStyleButtonsOwner {
public:
    virtual ~TStyleButtonsOwner() = default;
    virtual void ReleaseStyleButtons() = 0;
};

// The exam database: the connection, the shared tables, queries and data
// sources with their fields, the start-up upgrade and the exam row rules.
class TDataModule1 : public TDataModule {
    Q_OBJECT
public:
    // Creates every component in declaration order, finishes loading them
    // (the connection connects, the exam types open; an error here ends the
    // construction), then runs the creation handler (its errors are shown).
    explicit TDataModule1(QObject* owner = nullptr);
    ~TDataModule1() override;

    // Declaration order.
    TDataSource* DataSourcePac = nullptr;
    TTable* TableEco = nullptr;
    TDataSource* DataSourceEco = nullptr;
    TTable* TableFrase = nullptr;
    TDataSource* DataSourceFr = nullptr;
    TDatabase* Database2 = nullptr;
    TTable* TablePac = nullptr;
    TQuery* QueryPesqAv = nullptr;
    TDataSource* DataSourcePesqAV = nullptr;
    TTable* TableMed = nullptr;
    TDataSource* DataSourceMed = nullptr;
    TQuery* Query1 = nullptr;
    TDataSource* DataSource1 = nullptr;
    TDataSource* DataSourceSS = nullptr;
    TTable* TableSS = nullptr;
    TDataSource* DataSourceMed1 = nullptr;
    TTable* TableTipoEx = nullptr;
    TDataSource* DataSourceTipoEx = nullptr;
    TTable* TableConc = nullptr;
    TDataSource* DataSourceConc = nullptr;

    // The fields that code reads or writes by component; every other field
    // is reached by name (FindField, or "DataModule1.TableEcoVd").
    TField* TablePacCODIGO = nullptr;
    TField* TablePacNOME = nullptr;
    TField* TablePacDNASC = nullptr;
    TField* TableEcoCodigoPaciente = nullptr;
    TField* TableEcoCodigoExame = nullptr;
    TField* TableEcoIdade = nullptr;
    TField* TableEcoPeso = nullptr;
    TField* TableEcoAltura = nullptr;
    TField* TableEcoDataExame = nullptr;
    TField* TableEcoModoD = nullptr;
    TField* TableEcoExecutor = nullptr;
    TField* TableEcoEco1 = nullptr;
    TField* TableFraseFrase = nullptr;
    TField* TableMedCODIGO = nullptr;
    TField* TableMedNOME = nullptr;
    TField* TableTipoExId = nullptr;
    TField* TableTipoExTipo = nullptr;
    TField* TableTipoExRelatorio = nullptr;
    TField* TableConcNome = nullptr;
    TField* TableConcDescricao = nullptr;

    // Creation handler and general operations.
    void DataModule1Create(QObject* sender);
    bool RunSQL(const QString& statement, const QVariant& value, bool open);
    void RunSQLIgnoringErrors(const QString& statement);
    void OpenOrWarn(QObject* component);

    // Exam row rules, bound to the events of TableEco.
    void TableEcoBeforeInsert(TDataSet* dataSet);
    void TableEcoAfterInsert(TDataSet* dataSet);
    void TableEcoBeforeEdit(TDataSet* dataSet);
    void TableEcoAfterPost(TDataSet* dataSet);

private:
    void declareComponents();
    // Runs a step and swallows its errors; false when another program held the file.
    static bool ignoringErrors(const std::function<void()>& step);
};

extern TDataModule1* DataModule1;
