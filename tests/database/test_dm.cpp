/*
 * Tests the data module that opens the exam database. Each test builds a database folder under a
 * test alias with the admin tool and constructs the module with scripted dialogs, so its warnings
 * are captured as texts rather than shown. The tests then check which tables open, which warnings
 * appear and what reaches the file. SetUp registers the alias, the dialog service and an
 * application with a fake main window before any module exists, and TearDown destroys the module
 * before the application. Create replaces any earlier module and resets the captured texts, so a
 * test that starts the program twice calls it twice. Some tests run this binary again as a child
 * process that stores exams and is then killed, and ReadOnlyFile makes a file or folder unwritable
 * to test read-only starts.
 */
#include "database/DM.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "support/StoredDatabase.h"
#include "support/TestEnvironment.h"
#include "tools/DbAdmin.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

// Stands in for the main window: counts the calls of the after-post rule.
class FakeMainWindow : public QWidget, public TStyleButtonsOwner {
public:
    // Only counted, so a test can compare the count before and after a post or a move of the
    // patients' table.
    void ReleaseStyleButtons() override { ++releases; }
    int releases = 0;
};

// Each test starts with an empty alias folder and no module; the test itself decides when the
// database file is made and when the module is constructed.
class DataModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The returned folder is where CreateDatabase, Exec and MainFile look, so every file a
        // test makes lives under this alias.
        folder = env.AddAlias(QStringLiteral("Orvanda2"));
        // Installed before any module exists, so every message box the module raises is recorded
        // in dialogs instead of being shown.
        dialogs = &InstallScriptedDialogs();
        app = std::make_unique<TApplication>();
        // Message boxes take this title as their caption, which the test on an unopened table
        // checks.
        app->SetTitle(QStringLiteral("Ulmaro"));
        // CreateForm sets mainWindow to the form it makes, so the release counts the tests read
        // come from the form the application holds.
        app->CreateForm(mainWindow);
    }
    void TearDown() override {
        // The module goes first, while the application and the dialog service it was built with
        // still exist.
        module.reset();
        app.reset();
        // Unregisters the scripted dialogs so the next test's SetUp installs fresh ones.
        SetDialogService(nullptr);
    }

    // Default options give the full table set, technician column included; tests pass options to
    // leave tables or that column out.
    void CreateDatabase(const dbadmin::CreateOptions& options = {}) {
        dbadmin::CreateDatabase(folder, options);
    }

    TDataModule1* Create() {
        // The earlier module is destroyed before the new one opens the database, so two modules
        // never hold the file at once.
        module.reset();
        // Texts then hold only what the new module's construction and later calls produce.
        dialogs->Clear();
        // If the constructor throws, Create leaves before module and DataModule1 are set, which
        // the tests of refused starts rely on with EXPECT_THROW.
        module.reset(new TDataModule1());
        // AddPatient, StoreExam and the module's own code reach the module through this global,
        // not through the fixture's pointer.
        DataModule1 = module.get();
        return module.get();
    }

    // Opens a separate connection for one statement; used to shape the file before a start or to
    // write data the module must then find.
    void Exec(const QString& sql) { StoredDatabase(folder).Exec(sql); }

    // Copied into a QStringList so a test can compare it with a literal list in one EXPECT_EQ.
    QStringList Texts() const {
        QStringList out;
        for (const QString& t : dialogs->Texts())
            out << t;
        return out;
    }

    // A stored patient with a birth date `days` before today (none when empty).
    void AddPatient(const QString& name, std::optional<double> daysBefore) {
        // The inserted patient becomes the current one, so exams inserted next are tied to it;
        // daysBefore may be fractional or negative, as the age cases use.
        DataModule1->TablePac->Insert();
        DataModule1->TablePacNOME->SetAsString(name);
        if (daysBefore)
            DataModule1->TablePacDNASC->SetAsDateTime(env.Today() - *daysBefore);
        DataModule1->TablePac->Post();
    }

    // Side files of the database are named from this path plus "-wal", "-shm" or "-journal".
    QString MainFile() const { return QDir(folder).filePath(QStringLiteral("database.sqlite")); }

    // A stored exam of the current patient with this weight, entered as the
    // entry page enters it.
    void StoreExam(int weight) {
        // Goes through Insert and Post like the entry page, so the module's insert defaults and
        // after-post rule apply to every stored exam.
        DataModule1->TableEco->Insert();
        DataModule1->TableEcoPeso->SetAsInteger(weight);
        DataModule1->TableEco->Post();
    }

    // Supplies the alias file, the temporary root and the clock that Today and SetNow control.
    TestEnvironment env;
    QString folder;
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<TApplication> app;
    // Owned by app once CreateForm has made it; only read here.
    FakeMainWindow* mainWindow = nullptr;
    std::unique_ptr<TDataModule1> module;
};

// Makes a file or a folder unwritable for this process, even for root (the
// immutable flag), and undoes it afterwards.
class ReadOnlyFile {
public:
    // A file keeps only read bits; a folder also keeps the owner's execute bit so its files can
    // still be reached and read.
    explicit ReadOnlyFile(const QString& path) : path_(path), folder_(QFileInfo(path).isDir()) {
        QFile::setPermissions(path_,
                              QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                  (folder_ ? QFileDevice::ExeOwner : QFileDevice::ReadOwner));
        // Root ignores permission bits, so only the immutable flag can stop root; setting it needs
        // that privilege, so other users skip it.
        if (geteuid() == 0)
            setImmutable(true);
        // A folder is unwritable when no file can be made in it.
        const QString probe = folder_ ? QDir(path_).filePath(QStringLiteral("probe")) : path_;
        // Proves the effect by trying it: a file is opened for writing, a folder is asked for a
        // new file.
        int fd =
            ::open(QFile::encodeName(probe).constData(), folder_ ? O_RDWR | O_CREAT : O_RDWR, 0600);
        // Applied stays false when the write still succeeded, so tests can skip rather than expect
        // a warning that cannot come.
        applied_ = fd < 0;
        if (fd >= 0) {
            ::close(fd);
            // The probe was created only because the folder was still writable; it is removed so
            // the folder's content is unchanged.
            if (folder_)
                QFile::remove(probe);
        }
    }
    // The flag is cleared first because the kernel refuses permission changes on an immutable
    // file; the owner's write bit comes back so the fixture can delete the folder.
    ~ReadOnlyFile() {
        setImmutable(false);
        QFile::setPermissions(path_,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  (folder_ ? QFileDevice::ExeOwner : QFileDevice::ReadOwner));
    }
    bool Applied() const { return applied_; }

private:
    // Reads the current flags and changes only the immutable bit; when the path cannot be opened
    // or either ioctl fails, nothing changes and no error is reported.
    void setImmutable(bool on) {
        int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY);
        if (fd < 0)
            return;
        int flags = 0;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }
    QString path_;
    bool folder_;
    bool applied_ = false;
};

// SHA-256 of the whole content in hex; an unreadable or missing file gives an empty array, so
// comparing before and after still holds for it.
QByteArray Digest(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result().toHex();
}

// The child stores these in this order, so a query ordered by rowid must return exactly this list.
const QStringList kChildWeights = {QStringLiteral("3100"), QStringLiteral("3200"),
                                   QStringLiteral("3300")};
// Carries the parent's alias file path to the child process.
constexpr const char* kChildAliases = "ULMARO_TEST_CHILD_ALIASES";

// The program's side of the tests that kill it: stores a patient and three
// exams, says so and waits to be killed. Run only by those tests, as a
// process of its own.
TEST(DataModuleChild, DISABLED_StoresExamsAndWaitsToBeKilled) {
    // Empty when the test was not started by the parent, and the assertion then stops it before it
    // touches any database.
    const QByteArray aliases = qgetenv(kChildAliases);
    ASSERT_FALSE(aliases.isEmpty());
    // Points the child's database engine at the parent's alias file, so both processes use the
    // same folder.
    qputenv("DBENGINE_CONFIG", aliases);
    InstallScriptedDialogs();
    TApplication application;
    TDataModule1 dm;
    DataModule1 = &dm;
    dm.TablePac->Insert();
    dm.TablePacNOME->SetAsString(QStringLiteral("MORTA SUBITA"));
    dm.TablePac->Post();
    for (const QString& weight : kChildWeights) {
        dm.TableEco->Insert();
        // Set as text, so the field converts it the way it converts typed input.
        dm.TableEcoPeso->SetAsString(weight);
        dm.TableEco->Post();
    }
    // The parent waits for this exact line; the flush is needed because stdout to a pipe is
    // buffered and would otherwise not arrive before the kill.
    std::printf("stored\n");
    std::fflush(stdout);
    // The parent never writes to stdin, so this blocks with the database connection still open
    // until the SIGKILL.
    std::getchar(); // until killed
}

// Runs the program's side above on this alias file and kills it with
// SIGKILL once its exams are stored; false when it never said so.
bool StoreExamsInAProgramThenKillIt(const QString& aliasFile, QString* output) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildAliases), aliasFile);
    child.setProcessEnvironment(environment);
    // Runs this same test binary with disabled tests enabled and a filter that selects only the
    // child test.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=DataModuleChild.*")});
    QByteArray said;
    // Stops once the marker has arrived, or after a full minute with no new output, when
    // waitForReadyRead returns false.
    while (!said.contains("stored\n") && child.waitForReadyRead(60000))
        said += child.readAllStandardOutput();
    // On Unix kill sends SIGKILL, so the child runs no destructors and no connection close,
    // leaving its side files as they were.
    child.kill();
    child.waitForFinished();
    *output = QString::fromLocal8Bit(said + child.readAllStandardError());
    return said.contains("stored\n");
}

// The statement Query1 is expected to hold after every start, with or without the column already
// present.
const QString kTecnicoStatement = QStringLiteral("alter table eco add tecnico integer");

TEST_F(DataModuleTest, DeclaresEveryExamFieldInTheFilesOrder) {
    CreateDatabase();
    TDataModule1* dm = Create();
    QStringList declared, inFile;
    // Collected in declaration order and compared with the admin tool's column order for eco, so a
    // field added in one place only fails here.
    for (TField* f : dm->TableEco->Fields())
        declared << f->FieldName();
    for (const dbadmin::ColumnDef& c : dbadmin::TableColumns(QStringLiteral("eco")))
        inFile << c.name;
    EXPECT_EQ(declared.size(), 57);
    EXPECT_EQ(declared, inFile);
    EXPECT_EQ(dm->TableEco->FieldByName(QStringLiteral("gradveaomax"))->DisplayLabel(),
              QStringLiteral("máximo"));
    EXPECT_EQ(dm->TableEcoPeso->DisplayFormat(), QStringLiteral("###,###"));
    EXPECT_TRUE(dynamic_cast<TSmallintField*>(dm->TableEcoPeso));
    EXPECT_TRUE(dynamic_cast<TFloatField*>(dm->TableEcoExecutor));
    EXPECT_TRUE(dynamic_cast<TDateField*>(dm->TableEcoDataExame));
    EXPECT_TRUE(dynamic_cast<TDateTimeField*>(dm->TablePacDNASC));
    EXPECT_TRUE(dynamic_cast<TMemoField*>(dm->TableEcoEco1));
    EXPECT_TRUE(dynamic_cast<TStringField*>(dm->TablePacNOME));
    EXPECT_TRUE(dynamic_cast<TAutoIncField*>(dm->TablePacCODIGO));
    EXPECT_TRUE(dynamic_cast<TBooleanField*>(dm->TableEco->FieldByName(QStringLiteral("Dcc"))));
    EXPECT_TRUE(dynamic_cast<TIntegerField*>(dm->TableEco->FieldByName(QStringLiteral("tecnico"))));
    EXPECT_TRUE(dm->TableEcoCodigoExame->Required());
    // Fields are children found by object name, and the component registry resolves the same
    // objects by qualified name.
    EXPECT_EQ(dm->findChild<TField*>(QStringLiteral("TablePacCODIGO")), dm->TablePacCODIGO);
    EXPECT_EQ(dm->findChild<TField*>(QStringLiteral("TableEcotecnico"))->FieldName(),
              QStringLiteral("tecnico"));
    EXPECT_FALSE(dm->DataSourceEco->AutoEdit);
    EXPECT_TRUE(dm->DataSourcePac->AutoEdit);
    EXPECT_FALSE(dm->QueryPesqAv->ParamCheck);
    EXPECT_TRUE(dm->QueryPesqAv->CachedUpdates);
    EXPECT_EQ(ComponentRegistry::instance().Resolve(QStringLiteral("DataModule1.TableEcoExecutor")),
              dm->TableEcoExecutor);
}

TEST_F(DataModuleTest, FirstStartAddsTheTechnicianColumnSilentlyAndLaterStartsSayNothing) {
    dbadmin::CreateOptions options;
    options.withTecnico = false;
    CreateDatabase(options);
    // First start alters the table, second finds the column already there; both must stay silent
    // and leave Query1 closed with the statement in it.
    for (int start = 0; start < 2; ++start) {
        TDataModule1* dm = Create();
        EXPECT_TRUE(Texts().isEmpty()) << start;
        for (TDataSet* ds :
             {static_cast<TDataSet*>(dm->TablePac), static_cast<TDataSet*>(dm->TableSS),
              static_cast<TDataSet*>(dm->TableEco), static_cast<TDataSet*>(dm->TableFrase),
              static_cast<TDataSet*>(dm->TableMed), static_cast<TDataSet*>(dm->TableTipoEx),
              static_cast<TDataSet*>(dm->TableConc)})
            EXPECT_TRUE(ds->Active()) << ds->Name().toStdString();
        EXPECT_FALSE(dm->Query1->Active());
        EXPECT_FALSE(dm->QueryPesqAv->Active());
        EXPECT_EQ(dm->Query1->SQL(), kTecnicoStatement);
    }
}

TEST_F(DataModuleTest, ATableThatCannotOpenIsReportedOnceAndTheOthersOpen) {
    dbadmin::CreateOptions options;
    // With convencao missing, one warning is captioned with the application title and TableSS
    // alone stays closed, so TableSS is read from convencao.
    options.skipTables << QStringLiteral("convencao");
    CreateDatabase(options);
    TDataModule1* dm = Create();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("ATENÇÃO:\r\rErro ao abrir «« convencao.DB »»")});
    EXPECT_EQ(dialogs->Boxes().front().caption, QStringLiteral("Ulmaro"));
    EXPECT_FALSE(dm->TableSS->Active());
    EXPECT_TRUE(dm->TableEco->Active());
    EXPECT_TRUE(dm->TableFrase->Active());
    EXPECT_TRUE(dm->TableMed->Active());
}

TEST_F(DataModuleTest, AnExamsFileThatCannotBeAlteredWarnsAboutEcoOnly) {
    dbadmin::CreateOptions options;
    options.skipTables << QStringLiteral("eco");
    CreateDatabase(options);
    // A view named eco exists but cannot be altered to take the technician column, so the warning
    // names eco alone.
    Exec(QStringLiteral("CREATE VIEW eco AS SELECT 1 AS CodigoPaciente"));
    TDataModule1* dm = Create();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("ATENÇÃO:\r\rErro ao abrir «« eco.DB »»")});
    EXPECT_FALSE(dm->TableEco->Active());
}

TEST_F(DataModuleTest, AMissingExamTypesTableOrAliasEndsTheConstructionBeforeAnyWarning) {
    dbadmin::CreateOptions options;
    options.skipTables << QStringLiteral("tipoexame") << QStringLiteral("convencao");
    CreateDatabase(options);
    // Construction ends with an exception and no warning, although convencao is missing too, so
    // that table's warning is never reached.
    EXPECT_THROW(Create(), EDatabaseError);
    EXPECT_TRUE(Texts().isEmpty());

    // Switches the engine to an alias file that lacks the test's alias; the environment value is
    // not restored within this test.
    qputenv("DBENGINE_CONFIG", QDir(env.Root()).filePath("other.ini").toLocal8Bit());
    try {
        Create();
        FAIL() << "constructed without an alias";
    } catch (const EDatabaseError& e) {
        // The error must name the alias that could not be found.
        EXPECT_TRUE(e.Message.contains(QStringLiteral("Orvanda2"))) << e.what();
    }
    EXPECT_TRUE(Texts().isEmpty());
}

TEST_F(DataModuleTest, OnlyTheTwoLockFilesAreDeletedFromTheWorkingFolder) {
    CreateDatabase();
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    // Lock files are deleted relative to the working folder, so the test moves into a scratch
    // folder with two lock files and two other files.
    QDir::setCurrent(work.path());
    for (const char* name : {"Paradox.lck", "Pdoxusrs.lck", "database.sqlite-wal", "PARADOX.NET"}) {
        QFile f(QString::fromLatin1(name));
        f.open(QIODevice::WriteOnly);
    }
    Create();
    QStringList left = QDir(work.path()).entryList(QDir::Files, QDir::Name);
    QDir::setCurrent(previous);
    // Only the two lock files are gone; the engine-named network file and the database side file
    // stay.
    EXPECT_EQ(left, (QStringList{"PARADOX.NET", "database.sqlite-wal"}));
    EXPECT_TRUE(Texts().isEmpty());
}

TEST_F(DataModuleTest, RunSqlResults) {
    CreateDatabase();
    TDataModule1* dm = Create();
    AddPatient(QStringLiteral("ANA"), 100);
    // A value is bound to the single marker; the result is true here and false for a name with no
    // row, so it follows whether the query returned rows.
    EXPECT_TRUE(dm->RunSQL(QStringLiteral("select * from bddid where nome = ?"),
                           QStringLiteral("ANA"), true));
    EXPECT_EQ(dm->Query1->Params.Count(), 1);
    EXPECT_TRUE(dm->Query1->Active());
    EXPECT_FALSE(dm->RunSQL(QStringLiteral("select * from bddid where nome = ?"),
                            QStringLiteral("RUI"), true));
    // A statement that returns no rows gives false even when it changes data, as the later select
    // of ANABELA shows.
    EXPECT_FALSE(
        dm->RunSQL(QStringLiteral("update bddid set nome = 'ANABELA'"), QVariant(), false));
    EXPECT_EQ(dm->Query1->Params.Count(), 0);
    EXPECT_TRUE(
        dm->RunSQL(QStringLiteral("select * from bddid where nome = 'ANABELA'"), QVariant(), true));
    // Without a value the statement runs with no parameter, so a marker stays unbound.
    EXPECT_FALSE(
        dm->RunSQL(QStringLiteral("select * from bddid where nome = :n"), QVariant(), true));
    // An error from the engine is thrown and leaves Query1 closed; RunSQLIgnoringErrors swallows
    // the same error.
    EXPECT_THROW(dm->RunSQL(QStringLiteral("select * from nowhere"), QVariant(), true),
                 EDatabaseError);
    EXPECT_FALSE(dm->Query1->Active());
    EXPECT_NO_THROW(dm->RunSQLIgnoringErrors(QStringLiteral("select * from nowhere")));
}

TEST_F(DataModuleTest, AgeInWholeMonthsAtInsert) {
    CreateDatabase();
    TDataModule1* dm = Create();
    struct Case {
        std::optional<double> daysBefore;
        QVariant months;
    } cases[] = {{0, 0},    {30, 0},   {31, 1},   {60, 1},  {61, 2},   {365, 11},
                 {366, 12}, {730, 23}, {731, 24}, {-45, 1}, {0.25, 0}, {std::nullopt, QVariant()}};
    int n = 0;
    for (const Case& c : cases) {
        AddPatient(QStringLiteral("P%1").arg(n++), c.daysBefore);
        dm->TableEco->Insert();
        EXPECT_EQ(dm->TableEcoIdade->Value(), c.months) << (c.daysBefore ? *c.daysBefore : -1);
        // Insert also stamps the exam code with the current time and the exam date with today,
        // which is why a fresh insert counts as modified.
        EXPECT_EQ(dm->TableEcoCodigoExame->AsDateTime(), Now());
        EXPECT_EQ(dm->TableEcoDataExame->AsDateTime(), Date());
        EXPECT_TRUE(dm->TableEco->Modified());
        dm->TableEco->Cancel();
    }
    EXPECT_EQ(AgeInMonths(45658, 0), 1500); // the count the empty birth date no longer stores
}

TEST_F(DataModuleTest, AnExamCanBeChangedOnItsDateAndTheDayAfterOnly) {
    CreateDatabase();
    TDataModule1* dm = Create();
    AddPatient(QStringLiteral("ANA"), 400);
    struct Case {
        std::optional<double> daysAgo;
        bool editable;
    } cases[] = {{0, true}, {1, true}, {2, false}, {30, false}, {-1, true}, {std::nullopt, false}};
    for (const Case& c : cases) {
        dm->TableEco->Insert();
        if (c.daysAgo)
            dm->TableEcoDataExame->SetAsDateTime(env.Today() - *c.daysAgo);
        else
            dm->TableEcoDataExame->Clear();
        dm->TableEco->Post();
        dialogs->Clear();
        if (c.editable) {
            dm->TableEco->Edit();
            EXPECT_EQ(dm->TableEco->State(), TDataSetState::dsEdit);
            EXPECT_TRUE(Texts().isEmpty());
            dm->TableEco->Cancel();
        } else {
            // The refusal shows one warning and throws EAbort, leaving the table browsing.
            EXPECT_THROW(dm->TableEco->Edit(), EAbort);
            EXPECT_EQ(dm->TableEco->State(), TDataSetState::dsBrowse);
            EXPECT_EQ(Texts(),
                      QStringList{QStringLiteral("ATENÇÃO: este EXAME não pode ser alterado!")});
        }
    }
    // An edit started in time may be stored later.
    dm->TableEco->Insert();
    dm->TableEco->Post();
    dm->TableEco->Edit();
    // The clock moves five days after Edit began; Post still succeeds, so the date is checked when
    // editing starts, not when storing.
    env.SetNow(Now() + 5);
    dm->TableEcoPeso->SetAsInteger(3100);
    EXPECT_NO_THROW(dm->TableEco->Post());
}

TEST_F(DataModuleTest, APatientBeingInsertedIsStoredBeforeItsFirstExam) {
    CreateDatabase();
    TDataModule1* dm = Create();
    AddPatient(QStringLiteral("ANTIGO"), 1000);
    dm->TablePac->Insert();
    dm->TablePacNOME->SetAsString(QStringLiteral("NOVO"));
    dm->TablePacDNASC->SetAsDateTime(env.Today() - 61);
    // Inserting an exam posts the pending patient first, so the patient gets its number before the
    // exam takes it; 61 days before today give 2 months.
    dm->TableEco->Insert();
    EXPECT_EQ(dm->TablePac->State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(dm->TablePacCODIGO->IsNull());
    EXPECT_EQ(dm->TableEcoCodigoPaciente->AsInteger(), dm->TablePacCODIGO->AsInteger());
    EXPECT_EQ(dm->TableEcoIdade->AsInteger(), 2);
    const int releasesBefore = mainWindow->releases;
    // Moving the patients' table posts the pending exam, which also runs the after-post rule once.
    dm->TablePac->First(); // a move stores the new exam with its defaults
    EXPECT_EQ(mainWindow->releases, releasesBefore + 1);
    EXPECT_TRUE(dm->TablePac->Locate(QStringLiteral("NOME"), QStringLiteral("NOVO"), 0));
    EXPECT_EQ(dm->TableEco->RecordCount(), 1);
    EXPECT_EQ(dm->TableEcoIdade->AsInteger(), 2);
}

TEST_F(DataModuleTest, APatientBeingEditedStaysPendingAndLendsItsCurrentBirthDate) {
    CreateDatabase();
    TDataModule1* dm = Create();
    AddPatient(QStringLiteral("ANA"), 1000);
    const int number = dm->TablePacCODIGO->AsInteger();
    dm->TablePac->Edit();
    dm->TablePacDNASC->SetAsDateTime(env.Today() - 31);
    // With the patient still in edit, the exam takes the unposted birth date: 31 days before today
    // give 1 month.
    dm->TableEco->Edit(); // no exams yet: the edit request inserts
    EXPECT_EQ(dm->TableEco->State(), TDataSetState::dsInsert);
    EXPECT_EQ(dm->TablePac->State(), TDataSetState::dsEdit);
    EXPECT_EQ(dm->TableEcoCodigoPaciente->AsInteger(), number);
    EXPECT_EQ(dm->TableEcoIdade->AsInteger(), 1);
}

TEST_F(DataModuleTest, EveryStoreOfAnExamRaisesTheStyleButtons) {
    CreateDatabase();
    TDataModule1* dm = Create();
    AddPatient(QStringLiteral("ANA"), 100);
    AddPatient(QStringLiteral("BIA"), 100);
    dm->TablePac->First();
    dm->TableEco->Insert();
    dm->TableEco->Post();
    dm->TableEco->Edit();
    dm->TableEcoPeso->SetAsInteger(3500);
    dm->TablePac->Next();
    dm->TableEco->Insert();
    dm->TableEco->Insert(); // the first new exam counts as changed and is stored
    dm->TableEco->Cancel();
    // Three stores: the post of the first insert, the edit stored when the patient moves on, and
    // the insert stored by the second Insert; the cancelled one leaves BIA with one exam.
    EXPECT_EQ(mainWindow->releases, 3);
    EXPECT_EQ(dm->TableEco->RecordCount(), 1);
}

TEST_F(DataModuleTest, AnExamWithoutPatientIsRefused) {
    CreateDatabase();
    TDataModule1* dm = Create();
    dm->TableEco->Insert();
    // No current patient, so the patient number stays null and Post is refused without leaving
    // insert state.
    EXPECT_TRUE(dm->TableEcoCodigoPaciente->IsNull());
    EXPECT_THROW(dm->TableEco->Post(), EDatabaseError);
    EXPECT_EQ(dm->TableEco->State(), TDataSetState::dsInsert);
}

TEST_F(DataModuleTest, DoctorsShowOnlyTheActiveOnesAndCannotBeChanged) {
    CreateDatabase();
    Exec(QStringLiteral(
        "INSERT INTO medico (NOME, ACTIVO) VALUES ('DR. A', 1), ('DR. B', 0), ('DR. C', 1)"));
    TDataModule1* dm = Create();
    // Of the three doctors only the two active ones are seen, and editing the table is refused.
    EXPECT_EQ(dm->TableMed->RecordCount(), 2);
    EXPECT_FALSE(dm->TableMed->Locate(QStringLiteral("NOME"), QStringLiteral("DR. B"), 0));
    EXPECT_THROW(dm->TableMed->Edit(), EDatabaseError);
}

// What another tool makes from the table declarations alone: the six tables
// of the exam database and the patients' index, no conclusions table.
void MakeForeignDatabase(const QString& folder, bool withConventions) {
    // Creates a new file, so the folder must not already hold one.
    Connection raw(QDir(folder).filePath(QString::fromLatin1(kDatabaseFileName)),
                   Connection::Mode::CreateNew);
    QStringList tables = {"bddid", "eco", "frase", "medico", "tipoexame"};
    if (withConventions)
        tables << "convencao";
    QString sql;
    for (const QString& table : tables) {
        QStringList columns;
        // Each column is declared with the admin tool's name and type, so only the tables and the
        // index differ from a database the admin tool makes.
        for (const dbadmin::ColumnDef& c : dbadmin::TableColumns(table, false))
            columns << c.name + QLatin1Char(' ') + c.type;
        sql += QStringLiteral("CREATE TABLE %1 (%2);").arg(table, columns.join(", "));
    }
    // One exam type row, as the module's start needs tipoexame to hold data it can read.
    sql += "CREATE INDEX BDDIDEX_NO ON bddid (NOME); INSERT INTO tipoexame (Tipo) VALUES ('Eco');";
    raw.Exec(sql);
}

TEST_F(DataModuleTest, ADatabaseMadeByAnotherToolStartsWithTheWarningsOfItsTablesOnly) {
    const struct {
        bool withConventions;
        QStringList texts;
    } cases[] = {
        {true, {}},
        {false, {QStringLiteral("ATENÇÃO:\r\rErro ao abrir «« convencao.DB »»")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.withConventions);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        MakeForeignDatabase(folder, c.withConventions);
        // Two starts each: the second must give the same warnings, so the first start's repairs
        // add nothing of their own.
        for (int start = 1; start <= 2; ++start) {
            TDataModule1* dm = Create();
            EXPECT_EQ(Texts(), c.texts) << "start " << start;
            EXPECT_TRUE(dm->TableEco->Active());
            // TableConc opens although the file had no conclusions table, so the start creates it.
            EXPECT_TRUE(dm->TableConc->Active());
            EXPECT_EQ(dm->TableSS->Active(), c.withConventions);
        }
    }
    // The conclusions table made at start is the one the admin tool makes.
    QList<dbadmin::ColumnDef> made;
    for (const QList<QVariant>& row : StoredDatabase(folder).Rows("PRAGMA table_info(Conclusao)"))
        made.append({row[1].toString(), row[2].toString()});
    QList<dbadmin::ColumnDef> expected = dbadmin::TableColumns(QStringLiteral("conclusao"));
    // The admin tool declares the key with a longer type, but the table info reports INTEGER, so
    // the expectation is adjusted to match.
    expected.first().type = QStringLiteral("INTEGER"); // SQLite keeps the key's base type
    EXPECT_EQ(made, expected);
}

TEST_F(DataModuleTest, AFileThatIsNotOursIsRefusedUnchanged) {
    const QString file = MainFile();
    const struct {
        std::function<void()> make;
        QString why;
    } cases[] = {
        {[&] { QFile(file).open(QIODevice::WriteOnly); }, // zero bytes
         QStringLiteral("Table does not exist: TipoExame.db")},
        {[&] {
             Exec(QStringLiteral("CREATE TABLE clientes (nome TEXT); "
                                 "INSERT INTO clientes VALUES ('outro programa')"));
         },
         QStringLiteral("Table does not exist: TipoExame.db")},
        // Another program's table of the same name.
        {[&] {
             Exec(QStringLiteral("CREATE TABLE tipoexame (codigo INTEGER, descricao TEXT); "
                                 "INSERT INTO tipoexame VALUES (1, 'outro programa')"));
         },
         QStringLiteral("TableTipoEx: Field 'Id' not found")},
        {[&] {
             Exec(QStringLiteral("CREATE TABLE tipoexame (Id TEXT, Tipo VARCHAR(255), "
                                 "Relatorio TEXT); INSERT INTO tipoexame VALUES ('A', 'B', 'C')"));
         },
         QStringLiteral("TableTipoEx: Type mismatch for field 'Id'")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why.toStdString());
        // Each case starts from no file, so one case's tables never reach the next.
        QFile::remove(file);
        c.make();
        // Taken before construction so any write to the file, even a header change, shows as a
        // different digest.
        const QByteArray digest = Digest(file);
        try {
            Create();
            ADD_FAILURE() << "a foreign file was opened";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message.contains(c.why)) << e.what();
            EXPECT_TRUE(e.Message.contains(QStringLiteral("nothing in it was changed")))
                << e.what();
        }
        EXPECT_EQ(Digest(file), digest);
        // No side file may appear either, so the file was never opened for writing.
        for (const char* side : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(QFile::exists(file + QLatin1String(side))) << side;
        EXPECT_TRUE(Texts().isEmpty());
    }
}

TEST_F(DataModuleTest, AnUpgradeThatAnotherProgramBlocksSaysTheDatabaseIsInUse) {
    dbadmin::CreateOptions options;
    options.withTecnico = false;
    CreateDatabase(options);
    auto other = std::make_unique<StoredDatabase>(folder);
    // BEGIN IMMEDIATE takes the write lock and keeps it, so the start cannot add the technician
    // column.
    other->Exec("BEGIN IMMEDIATE; INSERT INTO medico (NOME) VALUES ('X');");
    TDataModule1* dm = Create();
    // Two warnings in this order: the database is in use by another program, then eco cannot be
    // opened.
    EXPECT_EQ(Texts(),
              (QStringList{QStringLiteral("ATENÇÃO:\r\rA base de dados está a ser usada por outro "
                                          "programa e não pôde ser actualizada.\rFeche o outro "
                                          "programa e volte a abrir este."),
                           QStringLiteral("ATENÇÃO:\r\rErro ao abrir «« eco.DB »»")}));
    EXPECT_FALSE(dm->TableEco->Active());
    other->Exec("ROLLBACK;");
    other.reset();
    // With the lock released, the same start adds the column and opens eco in silence.
    Create(); // free again: the column is added without a word
    EXPECT_TRUE(Texts().isEmpty());
    EXPECT_TRUE(DataModule1->TableEco->Active());
}

TEST_F(DataModuleTest, AReadOnlyFileIsToldAtStart) {
    CreateDatabase();
    const QString file = QDir(folder).filePath("database.sqlite");
    ReadOnlyFile readOnly(file);
    // GTEST_SKIP returns from the test, and the destructor restores the file's permissions.
    if (!readOnly.Applied())
        GTEST_SKIP() << "this user can write any file";
    TDataModule1* dm = Create();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("ATENÇÃO:\r\rA base de dados só pode ser lida: "
                                                  "nenhuma alteração poderá ser gravada.")});
    // The read-only warning is shown once, and the tables still open for reading.
    EXPECT_TRUE(dm->TableEco->Active());
    EXPECT_TRUE(dm->TablePac->Active());
}

TEST_F(DataModuleTest, EveryStoredExamIsInACopyOfTheMainFileAlone) {
    CreateDatabase();
    TDataModule1* dm = Create();
    AddPatient(QStringLiteral("ANA"), 100);
    const char* weights = "SELECT Peso FROM eco ORDER BY rowid";
    QStringList stored;
    for (int weight : {3000, 3010, 3020, 3030, 3040}) {
        StoreExam(weight);
        stored << QString::number(weight);
        // After each single store the exam must already be in the main file alone, so nothing
        // stored waits only in a side file.
        EXPECT_EQ(FirstColumnInACopyOfTheMainFile(folder, weights), stored);
    }
    // A change to a stored exam as well.
    const int changed = static_cast<int>(stored.indexOf(dm->TableEcoPeso->AsString()));
    ASSERT_GE(changed, 0);
    dm->TableEco->Edit();
    dm->TableEcoPeso->SetAsInteger(2999);
    dm->TableEco->Post();
    stored[changed] = QStringLiteral("2999");
    EXPECT_EQ(FirstColumnInACopyOfTheMainFile(folder, weights), stored);
    EXPECT_TRUE(Texts().isEmpty());
}

TEST_F(DataModuleTest, ExamsStoredBeforeTheProgramIsKilledAreInACopyOfTheMainFileAlone) {
    CreateDatabase();
    QString output;
    ASSERT_TRUE(StoreExamsInAProgramThenKillIt(env.AliasFile(), &output)) << output.toStdString();
    // Killed, the program left its log behind: the copy has only the main file.
    EXPECT_TRUE(QFile::exists(MainFile() + QStringLiteral("-wal")));
    EXPECT_EQ(FirstColumnInACopyOfTheMainFile(folder, "SELECT Peso FROM eco ORDER BY rowid"),
              kChildWeights);
}

TEST_F(DataModuleTest, AFileThatCannotBeWrittenIsToldAtStartWhateverTheCause) {
    const QString readOnlyWarning = QStringLiteral(
        "ATENÇÃO:\r\rA base de dados só pode ser lida: nenhuma alteração poderá ser gravada.");
    const struct {
        // Each case makes one thing unwritable: the folder, so no side file can be created, or a
        // side file the killed child left behind.
        const char* unwritable; // the folder, or a side file of the database file
        const char* journal;    // the file's journal mode before
        bool leftByAnotherProgram;
    } cases[] = {
        {"folder", "wal", false},
        {"folder", "delete", false},
        {"-wal", "wal", true},
        {"-shm", "wal", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unwritable) + " " + c.journal);
        module.reset();
        QDir(folder).removeRecursively();
        CreateDatabase();
        // Sets the journal mode the file has before the start under test.
        Exec(QStringLiteral("PRAGMA journal_mode=%1").arg(QLatin1String(c.journal)));
        if (c.leftByAnotherProgram) {
            QString output;
            ASSERT_TRUE(StoreExamsInAProgramThenKillIt(env.AliasFile(), &output))
                << output.toStdString();
        }
        const QString path = QLatin1String(c.unwritable) == QLatin1String("folder")
                                 ? folder
                                 : MainFile() + QLatin1String(c.unwritable);
        ASSERT_TRUE(QFileInfo::exists(path));
        ReadOnlyFile readOnly(path);
        if (!readOnly.Applied())
            GTEST_SKIP() << "this user can write any file";
        TDataModule1* dm = Create();
        EXPECT_EQ(Texts(), QStringList{readOnlyWarning});
        EXPECT_TRUE(dm->TableEco->Active());
        EXPECT_TRUE(dm->TableTipoEx->Active());
        ASSERT_TRUE(dm->TablePac->Active());
        // What is in the file is shown, the other program's last exams too.
        if (c.leftByAnotherProgram) {
            // The file's content is shown as it is, with the killed child's patient and all its
            // exams.
            EXPECT_EQ(dm->TablePacNOME->AsString(), QStringLiteral("MORTA SUBITA"));
            EXPECT_EQ(dm->TableEco->RecordCount(), kChildWeights.size());
        }
        // The module is closed while the path is still read-only; readOnly then restores it at the
        // end of the iteration, before the next case deletes the folder.
        module.reset();
    }
}

TEST_F(DataModuleTest, StartUpWaitsForAReaderInRollbackModeAndThenSwitchesTheFile) {
    CreateDatabase();
    Exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    std::atomic<bool> reading{false}, done{false}, released{false};
    // Holds a read transaction in rollback-journal mode, which the start must outwait before it
    // can switch the file's journal mode.
    std::thread other([&] {
        Connection reader(MainFile(), Connection::Mode::OpenExisting);
        reader.Exec(QStringLiteral("BEGIN; SELECT count(*) FROM medico;"));
        reading = true;
        // The program is waiting once new readers are kept out for its switch.
        Connection probe(MainFile(), Connection::Mode::OpenExisting);
        // A second connection keeps reading until a read fails, which happens once the start holds
        // the lock that keeps new readers out; only then is the reader released.
        while (!done && probe.ExecQuietly("SELECT count(*) FROM medico"))
            std::this_thread::yield();
        // When the start finished or failed first, the reader is left as it was and released stays
        // false.
        if (!done) {
            reader.Exec(QStringLiteral("COMMIT"));
            released = true;
        }
    });
    while (!reading)
        std::this_thread::yield();
    TDataModule1* dm = nullptr;
    try {
        dm = Create();
    } catch (...) {
    }
    done = true;
    other.join();
    ASSERT_TRUE(dm);
    EXPECT_TRUE(released);
    EXPECT_TRUE(Texts().isEmpty());
    EXPECT_TRUE(dm->TableEco->Active());
    // After the reader let go, the start switched the file to write-ahead logging.
    EXPECT_EQ(StoredDatabase(folder).Value(QStringLiteral("PRAGMA journal_mode")).toString(),
              QStringLiteral("wal"));
}

TEST_F(DataModuleTest, AFileThatAnotherProgramHoldsThroughStartUpOpensAsItIsAndStoresOnceFree) {
    // Another program in rollback-journal mode, writing or reading.
    for (const char* held : {"BEGIN IMMEDIATE; INSERT INTO medico (NOME, ACTIVO) VALUES ('X', 1)",
                             "BEGIN; SELECT count(*) FROM medico"}) {
        SCOPED_TRACE(held);
        module.reset();
        QDir(folder).removeRecursively();
        CreateDatabase();
        Exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        auto other = std::make_unique<StoredDatabase>(folder);
        other->Exec(QString::fromLatin1(held));
        // The start neither waits for nor warns about this holder; it opens the file in its
        // current mode.
        TDataModule1* dm = Create();
        EXPECT_TRUE(Texts().isEmpty());
        EXPECT_TRUE(dm->TablePac->Active());
        EXPECT_TRUE(dm->TableEco->Active());
        other->Exec(QStringLiteral("COMMIT"));
        other.reset();
        AddPatient(QStringLiteral("ANA"), 100);
        StoreExam(3500);
        EXPECT_TRUE(Texts().isEmpty());
        // Once the holder commits, a new patient and exam are stored and reach the main file.
        EXPECT_EQ(FirstColumnInACopyOfTheMainFile(folder, "SELECT Peso FROM eco"),
                  QStringList{QStringLiteral("3500")});
        // Written in its own journal; the next start switches it.
        EXPECT_EQ(StoredDatabase(folder).Value(QStringLiteral("PRAGMA journal_mode")).toString(),
                  QStringLiteral("delete"));
    }
}

} // namespace
