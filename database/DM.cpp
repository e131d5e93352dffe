/*
 * Builds the program's data module from the exam database's schema and opens it. declareComponents
 * creates each table with fields from its column declarations, plus the connection, two queries
 * and the data sources, and only then links them, TableEco following TablePac as its detail. On
 * creation it clears the old engine's lock files, quietly adds a column and a table, warns when
 * the file is busy or read-only, and opens the tables. The exam table's handlers make an inserted
 * exam take the patient's number, dates and age, and refuse edits to older exams.
 */
#include "database/DM.h"

#include "database/Schema.h"

#include "platform/core/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QFile>
#include <cmath>

// Set by the benchmarks after creating a module; the destructor clears it only when it still
// points at the module being destroyed.
TDataModule1* DataModule1 = nullptr;

namespace {

// Every table and query names this database, and Database2 takes this name, so all of them share
// one connection.
const QString kDatabaseName = QStringLiteral("BDC");

// A table of the exam database with a field for each of its columns that
// the program reads.
TTable* makeTable(QObject* owner, const char* name, const char* sqlName) {
    // Looked up by the SQL name; the TableDecl supplies the file name and the columns that get
    // fields.
    const TableDecl& decl = ExamDatabaseTable(QString::fromLatin1(sqlName));
    auto* table = new TTable(owner, QString::fromLatin1(name));
    table->DatabaseName = kDatabaseName;
    table->TableName = QString::fromLatin1(decl.fileName);
    for (const ColumnDecl& d : decl.columns) {
        // Columns flagged cfNoField stay in the file but get no field component.
        if (d.flags & cfNoField)
            continue;
        // A field's component name is the table's name plus the column, e.g. TableEco with Peso
        // gives TableEcoPeso; only NF of TablePac is renamed.
        const QString field = QString::fromUtf8(d.name);
        // The patients' number keeps the component name of its old column.
        const QString component =
            table->Name() == QLatin1String("TablePac") && field == QLatin1String("NF")
                ? QStringLiteral("TablePacCODIGO")
                : table->Name() + field;
        TField* f = CreateField(table, component, field, d.kind, d.size);
        // The flag tests yield masks that are turned into bools here.
        f->SetRequired(d.flags & cfRequired);
        f->SetReadOnly(d.flags & cfReadOnly);
        if (d.displayLabel)
            f->SetDisplayLabel(QString::fromUtf8(d.displayLabel));
        if (d.displayFormat)
            f->SetDisplayFormat(QString::fromUtf8(d.displayFormat));
    }
    return table;
}

// Data sources start unlinked; their datasets are set once every component exists. autoEdit
// defaults to true, and only DataSourceEco passes false.
TDataSource* makeSource(QObject* owner, const char* name, bool autoEdit = true) {
    auto* source = new TDataSource(owner, QString::fromLatin1(name));
    source->AutoEdit = autoEdit;
    return source;
}

} // namespace

// FinishLoading receives a wrapper that runs each handler it is given through Guarded.
TDataModule1::TDataModule1(QObject* owner) : TDataModule(owner, QStringLiteral("DataModule1")) {
    declareComponents();
    FinishLoading([](const std::function<void()>& handler) { Guarded(handler); });
}

// Each pointer is checked first, since a member may still be null.
TDataModule1::~TDataModule1() {
    // Tables hold statements of the connection; they go first.
    for (TTable* table :
         {TableEco, TableFrase, TablePac, TableMed, TableSS, TableTipoEx, TableConc})
        if (table)
            table->Close();
    if (QueryPesqAv)
        QueryPesqAv->Close();
    if (Query1)
        Query1->Close();
    // A module created later and assigned to the global keeps its place.
    if (DataModule1 == this)
        DataModule1 = nullptr;
}

void TDataModule1::declareComponents() {
    DataSourcePac = makeSource(this, "DataSourcePac");

    TableEco = makeTable(this, "TableEco", "eco");
    // Exams are kept on CodigoPaciente and follow the patient's NF once SetMasterSource below
    // links them to DataSourcePac.
    TableEco->IndexFieldNames = QStringLiteral("CodigoPaciente");
    TableEco->MasterFields = QStringLiteral("NF");
    // Handlers capture this, so they must not outlive the module that owns the table.
    TableEco->BeforeInsert = [this](TDataSet* ds) { TableEcoBeforeInsert(ds); };
    TableEco->AfterInsert = [this](TDataSet* ds) { TableEcoAfterInsert(ds); };
    TableEco->BeforeEdit = [this](TDataSet* ds) { TableEcoBeforeEdit(ds); };
    TableEco->AfterPost = [this](TDataSet* ds) { TableEcoAfterPost(ds); };

    DataSourceEco = makeSource(this, "DataSourceEco", false);

    TableFrase = makeTable(this, "TableFrase", "frase");
    TableFrase->IndexFieldNames = QStringLiteral("CodFrase");
    DataSourceFr = makeSource(this, "DataSourceFr");

    Database2 = new TDatabase(this, QStringLiteral("Database2"));
    Database2->AliasName = QStringLiteral("Orvanda2");
    Database2->SetDatabaseName(kDatabaseName);
    Database2->LoginPrompt = false;
    Database2->ConnectedAtLoad = true;

    TablePac = makeTable(this, "TablePac", "bddid");
    TablePac->IndexName = QStringLiteral("BDDIDEX_NO");

    QueryPesqAv = new TQuery(this, QStringLiteral("QueryPesqAv"));
    QueryPesqAv->DatabaseName = kDatabaseName;
    // Search text is set from code by SetPatientSearch, and edits stay cached rather than being
    // written at once.
    QueryPesqAv->ParamCheck = false;
    QueryPesqAv->CachedUpdates = true;
    DataSourcePesqAV = makeSource(this, "DataSourcePesqAV");

    TableMed = makeTable(this, "TableMed", "medico");
    // Only active doctors are shown, and this table can never be edited through the module.
    TableMed->Filter = QStringLiteral("activo = true");
    TableMed->Filtered = true;
    TableMed->SetReadOnly(true);
    DataSourceMed = makeSource(this, "DataSourceMed");

    Query1 = new TQuery(this, QStringLiteral("Query1"));
    Query1->DatabaseName = kDatabaseName;
    Query1->ParamCheck = true;
    Query1->CachedUpdates = false;
    DataSource1 = makeSource(this, "DataSource1");
    DataSourceSS = makeSource(this, "DataSourceSS");

    TableSS = makeTable(this, "TableSS", "convencao");
    DataSourceMed1 = makeSource(this, "DataSourceMed1");

    TableTipoEx = makeTable(this, "TableTipoEx", "tipoexame");
    TableTipoEx->ActiveAtLoad = true;
    DataSourceTipoEx = makeSource(this, "DataSourceTipoEx");

    // Standard conclusions: kept beside the report data, edited in their own window.
    TableConc = makeTable(this, "TableConc", "conclusao");
    TableConc->IndexFieldNames = QStringLiteral("Codigo");
    // Typing into a stored conclusion changes it, as in the templates page.
    DataSourceConc = makeSource(this, "DataSourceConc");

    // References between components resolve once all exist.
    DataSourcePac->SetDataSet(TablePac);
    TableEco->SetMasterSource(DataSourcePac);
    DataSourceEco->SetDataSet(TableEco);
    DataSourceFr->SetDataSet(TableFrase);
    DataSourcePesqAV->SetDataSet(QueryPesqAv);
    DataSourceMed->SetDataSet(TableMed);
    DataSource1->SetDataSet(Query1);
    DataSourceSS->SetDataSet(TableSS);
    DataSourceMed1->SetDataSet(TableMed);
    DataSourceTipoEx->SetDataSet(TableTipoEx);
    DataSourceConc->SetDataSet(TableConc);

    // Looked up by column name, so TablePacCODIGO is reached through "NF", the name it was created
    // from.
    auto field = [](TTable* table, const char* name) {
        return table->FieldByName(QString::fromLatin1(name));
    };
    TablePacCODIGO = field(TablePac, "NF");
    TablePacNOME = field(TablePac, "NOME");
    TablePacDNASC = field(TablePac, "DNASC");
    // A two-digit year is read as a past year, as a birth date requires.
    TablePacDNASC->SetTwoDigitYearsInPast(true); // a birth date
    TableEcoCodigoPaciente = field(TableEco, "CodigoPaciente");
    TableEcoCodigoExame = field(TableEco, "CodigoExame");
    TableEcoIdade = field(TableEco, "Idade");
    TableEcoPeso = field(TableEco, "Peso");
    TableEcoAltura = field(TableEco, "Altura");
    TableEcoDataExame = field(TableEco, "DataExame");
    TableEcoModoD = field(TableEco, "ModoD");
    TableEcoExecutor = field(TableEco, "Executor");
    TableEcoEco1 = field(TableEco, "Eco1");
    TableFraseFrase = field(TableFrase, "Frase");
    TableMedCODIGO = field(TableMed, "CODIGO");
    TableMedNOME = field(TableMed, "NOME");
    TableTipoExId = field(TableTipoEx, "Id");
    TableTipoExTipo = field(TableTipoEx, "Tipo");
    TableTipoExRelatorio = field(TableTipoEx, "Relatorio");
    TableConcNome = field(TableConc, "Nome");
    TableConcDescricao = field(TableConc, "Descricao");

    OnCreate = [this](QObject* sender) { DataModule1Create(sender); };
}

void TDataModule1::DataModule1Create(QObject*) {
    // The old engine's lock files, relative to the working folder. SQLite's
    // own journal files are never touched.
    QFile::remove(QStringLiteral("Paradox.lck"));
    QFile::remove(QStringLiteral("Pdoxusrs.lck"));
    // A clinic's existing database lacks the technician column and our
    // conclusions table: both are added quietly. A file that another program
    // is writing, or that cannot be written, is worth a word: the warnings
    // that may follow would not say why.
    bool inUse = !ignoringErrors([this] {
        // If the column is already present the statement fails; ignoringErrors treats that as
        // harmless and marks the file as busy only for an engine error whose InUse is set.
        RunSQL(QStringLiteral("alter table eco add tecnico integer"), QVariant(), false);
    });
    // The table is created only when the connection cannot find it, and "|| inUse" keeps a busy
    // result from the step before.
    if (Database2->SqlTableName(TableConc->TableName).isEmpty())
        inUse = !ignoringErrors([this] { TableConc->CreateTable(); }) || inUse;
    if (inUse)
        ShowMessage(
            QStringLiteral("ATENÇÃO:\r\rA base de dados está a ser usada por outro programa "
                           "e não pôde ser actualizada.\rFeche o outro programa e volte a "
                           "abrir este."));
    if (Database2->ReadOnly())
        ShowMessage(QStringLiteral("ATENÇÃO:\r\rA base de dados só pode ser lida: nenhuma "
                                   "alteração poderá ser gravada."));
    // Each table opens on its own: one that fails shows a message and the rest still open.
    for (QObject* table : {TablePac, TableSS, TableEco, TableFrase, TableMed})
        OpenOrWarn(table);
    OpenOrWarn(TableConc);
}

// Returns false only for an EDBEngineError with InUse set; any other exception is swallowed and
// counts as success, as does no exception at all.
bool TDataModule1::ignoringErrors(const std::function<void()>& step) {
    try {
        step();
    } catch (const EDBEngineError& e) {
        return !e.InUse;
    } catch (...) {
    }
    return true;
}

// Query1 is reused for every statement, so it is closed and its parameters cleared first. An
// invalid or null value adds no parameter. Opening returns whether any row came back, and
// executing always returns false.
bool TDataModule1::RunSQL(const QString& statement, const QVariant& value, bool open) {
    Query1->Close();
    Query1->SetSQL(statement);
    Query1->Params.Clear();
    if (value.isValid() && !value.isNull())
        Query1->Params.CreateParam(TFieldType::ftUnknown, QString(), TParamType::ptInput)
            .SetValue(value);
    if (open) {
        Query1->Open();
        return Query1->RecordCount() != 0;
    }
    Query1->ExecSQL();
    return false;
}

void TDataModule1::RunSQLIgnoringErrors(const QString& statement) {
    ignoringErrors([&] { RunSQL(statement, QVariant(), false); });
}

void TDataModule1::OpenOrWarn(QObject* component) {
    // The name is taken before opening, so the warning names whatever failed to open; a component
    // of any other type is passed over without a word.
    QString displayName;
    try {
        if (auto* database = qobject_cast<TDatabase*>(component)) {
            displayName = database->AliasName;
            database->Open();
        } else if (auto* table = qobject_cast<TTable*>(component)) {
            displayName = table->TableName;
            table->Open();
        } else if (auto* query = qobject_cast<TQuery*>(component)) {
            displayName = query->Name();
            query->Open();
        }
    } catch (...) {
        ShowMessage(QStringLiteral("ATENÇÃO:\r\rErro ao abrir «« ") + displayName +
                    QStringLiteral(" »»"));
    }
}

// A patient still being inserted is stored first, so that the engine gives the number the exam's
// master field needs.
void TDataModule1::TableEcoBeforeInsert(TDataSet*) {
    // The new exam needs the patient's number, which the engine gives on store.
    if (TablePac->State() == TDataSetState::dsInsert)
        TablePac->Post();
}

void TDataModule1::TableEcoAfterInsert(TDataSet*) {
    TableEcoCodigoExame->SetAsDateTime(Now());
    TableEcoDataExame->SetAsDateTime(Now());
    // Without a birth date there is no age to store: counting from day 0
    // would record some 1500 months.
    if (TablePacDNASC->IsNull())
        TableEcoIdade->Clear();
    else
        TableEcoIdade->SetAsInteger(AgeInMonths(Date(), TablePacDNASC->AsDateTime()));
}

// The difference counts fractional days: an exam dated 1.5 days before Date() gives 1.5, so a
// message is shown and Abort stops the edit, while 0.8 lets it go through.
void TDataModule1::TableEcoBeforeEdit(TDataSet*) {
    const double days = Date() - TableEcoDataExame->AsDateTime();
    if (days > 1.0) {
        ShowMessage(QStringLiteral("ATENÇÃO: este EXAME não pode ser alterado!"));
        Abort();
    }
}

// After each stored exam, a main window that owns style buttons is told to release them; without
// Application, or with another window type, nothing happens.
void TDataModule1::TableEcoAfterPost(TDataSet*) {
    QWidget* mainWindow = Application ? Application->MainForm() : nullptr;
    if (auto* owner = dynamic_cast<TStyleButtonsOwner*>(mainWindow))
        owner->ReleaseStyleButtons();
}
