#include "DataFixture.h"

#include <QSet>
#include <functional>

namespace {

// More patients than the row cache of a table holds, so that a walk over
// them drops rows from it and reads them again.
class RowCacheTest : public DataFixture {
protected:
    static constexpr int kRows = 5000;

    void SetUp() override {
        DataFixture::SetUp();
        Exec("DELETE FROM paciente;"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
             "INSERT INTO paciente (NF, NOME) SELECT i, printf('P%05d', i) FROM n;");
    }

    static QString NameOf(int number) {
        return QStringLiteral("P%1").arg(number, 5, 10, QLatin1Char('0'));
    }

    // A second table over the same file, as a picker's beside the main one.
    std::unique_ptr<TTable> Picker() {
        auto view = std::make_unique<TTable>(nullptr, QStringLiteral("TablePesq"));
        view->DatabaseName = QStringLiteral("DB");
        view->TableName = QStringLiteral("Paciente.DB");
        view->IndexName = QStringLiteral("IDX_NOME");
        new TAutoIncField(view.get(), QStringLiteral("TablePesqNF"), QStringLiteral("NF"));
        new TStringField(view.get(), QStringLiteral("TablePesqNOME"), QStringLiteral("NOME"), 50);
        return view;
    }
};

TEST_F(RowCacheTest, WalkingPastWhatTheCacheHoldsReadsEveryRowRight) {
    pac->Open();
    int number = 0;
    for (pac->First(); !pac->Eof(); pac->Next()) {
        ++number;
        ASSERT_EQ(nf->AsInteger(), number);
        ASSERT_EQ(nome->AsString(), NameOf(number));
    }
    EXPECT_EQ(number, kRows);
    for (pac->Last(); !pac->Bof(); pac->Prior()) {
        ASSERT_EQ(nf->AsInteger(), number);
        ASSERT_EQ(nome->AsString(), NameOf(number));
        --number;
    }
    EXPECT_EQ(number, 0); // every row seen on the way back too

    // Jumps both ways across rows dropped from the cache, and values read
    // by position without moving.
    for (int target : {4999, 3, 2500, 4000, 1, 5000, 2049, 2048}) {
        pac->MoveBy(target - pac->RecNo());
        ASSERT_EQ(pac->RecNo(), target);
        EXPECT_EQ(nome->AsString(), NameOf(target));
        EXPECT_EQ(pac->ValueAt(kRows - target, nome).toString(), NameOf(kRows - target + 1));
    }
}

TEST_F(RowCacheTest, RefreshShowsRowsChangedBesideTheTableAndKeepsItsPlace) {
    pac->Open();
    pac->MoveBy(2999); // P03000, read with its neighbours
    pac->Prior();
    pac->Next();
    ASSERT_EQ(nome->AsString(), QStringLiteral("P03000"));

    // The picker renames the row the main table stands on and one it has read.
    auto view = Picker();
    view->Open();
    ASSERT_TRUE(view->Locate(QStringLiteral("NOME"), QStringLiteral("P03000"), 0));
    view->Edit();
    view->FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("P03000 SOUSA"));
    view->Post();
    ASSERT_TRUE(view->Locate(QStringLiteral("NOME"), QStringLiteral("P02999"), 0));
    view->Edit();
    view->FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("P02999 REIS"));
    view->Post();
    // Another program renames a row far away, moving it to the front.
    Exec("UPDATE paciente SET NOME = 'A ULTIMO' WHERE NF = 5000;");

    pac->Refresh();
    EXPECT_EQ(nf->AsInteger(), 3000);
    EXPECT_EQ(pac->RecNo(), 3001); // one row moved in front of it
    EXPECT_EQ(nome->AsString(), QStringLiteral("P03000 SOUSA"));
    pac->Prior();
    EXPECT_EQ(nome->AsString(), QStringLiteral("P02999 REIS"));
    pac->First();
    EXPECT_EQ(nome->AsString(), QStringLiteral("A ULTIMO"));
    pac->Last();
    EXPECT_EQ(nome->AsString(), QStringLiteral("P04999"));

    // A row removed beside the table: the refresh stands on the next one.
    ASSERT_TRUE(pac->Locate(QStringLiteral("NOME"), QStringLiteral("P04000"), 0));
    Exec("DELETE FROM paciente WHERE NF = 4000;");
    pac->Refresh();
    EXPECT_EQ(nome->AsString(), QStringLiteral("P04001"));
    EXPECT_EQ(pac->RecordCount(), kRows - 1);
}

TEST_F(RowCacheTest, AnEditStartsFromTheStoredRowNotTheCachedOne) {
    pac->Open();
    ASSERT_TRUE(pac->Locate(QStringLiteral("NOME"), QStringLiteral("P00010"), 0));
    Exec("UPDATE paciente SET NOME = 'P00010 LIMA' WHERE NF = 10;");
    pac->Edit();
    EXPECT_EQ(nome->AsString(), QStringLiteral("P00010 LIMA"));
    nome->SetAsString(nome->AsString() + QStringLiteral(" JR"));
    pac->Post();
    EXPECT_EQ(FileValue("SELECT NOME FROM paciente WHERE NF = 10"),
              QStringLiteral("P00010 LIMA JR"));
    EXPECT_EQ(nf->AsInteger(), 10);
}

TEST_F(RowCacheTest, KeysReadInSlicesListEveryRowAnotherProgramLeaves) {
    pac->Open();
    ASSERT_FALSE(pac->AllRowsFetched());
    const int firstSlice = pac->FetchedRowCount();
    ASSERT_LT(firstSlice, 1000);
    // Another program removes rows already listed, then inserts one past
    // what is listed, between two slices of keys.
    Exec("DELETE FROM paciente WHERE NF IN (5, 6, 7);");
    ASSERT_TRUE(pac->HasRow(firstSlice + 10));
    const int secondSlice = pac->FetchedRowCount();
    Exec("DELETE FROM paciente WHERE NF = 20; "
         "INSERT INTO paciente (NF, NOME) VALUES (6000, 'P04500X');");

    QSet<int> listed;
    for (int i = 0; pac->HasRow(i); ++i)
        listed << pac->ValueAt(i, nf).toInt();
    for (int number = 1; number <= kRows; ++number)
        if (number != 5 && number != 6 && number != 7 && number != 20) {
            EXPECT_TRUE(listed.contains(number)) << "never listed: " << number;
        }
    EXPECT_TRUE(listed.contains(6000));
    EXPECT_GT(secondSlice, firstSlice);
    EXPECT_TRUE(pac->AllRowsFetched());
}

TEST_F(RowCacheTest, RefreshKeepsWhatNothingChangedAndShowsEveryChange) {
    pac->Open();
    ASSERT_EQ(pac->RecordCount(), kRows);
    ASSERT_TRUE(pac->Locate(QStringLiteral("NOME"), QStringLiteral("P03000"), 0));
    // Nothing changed: the keys read stay, the row and its place too.
    pac->Refresh();
    EXPECT_TRUE(pac->AllRowsFetched());
    EXPECT_EQ(pac->RecNo(), 3000);
    EXPECT_EQ(nome->AsString(), QStringLiteral("P03000"));

    auto view = Picker();
    view->Open();
    const struct {
        const char* what;
        std::function<void()> change;
        int recNo;
        const char* name;
        int count;
    } cases[] = {
        {"another program inserts before the row",
         [&] { Exec("INSERT INTO paciente (NF, NOME) VALUES (9001, 'A NOVO');"); }, 3001, "P03000",
         kRows + 1},
        {"another program renames the row",
         [&] { Exec("UPDATE paciente SET NOME = 'P03000 LIMA' WHERE NF = 3000;"); }, 3001,
         "P03000 LIMA", kRows + 1},
        {"another program deletes rows before it",
         [&] { Exec("DELETE FROM paciente WHERE NF IN (1, 2, 9001);"); }, 2998, "P03000 LIMA",
         kRows - 2},
        {"a table of this program renames a row before it",
         [&] {
             ASSERT_TRUE(view->Locate(QStringLiteral("NOME"), QStringLiteral("P00010"), 0));
             view->Edit();
             view->FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("Z"));
             view->Post();
         },
         2997, "P03000 LIMA", kRows - 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        pac->Refresh();
        EXPECT_EQ(nf->AsInteger(), 3000);
        EXPECT_EQ(nome->AsString(), QString::fromUtf8(c.name));
        EXPECT_EQ(pac->RecNo(), c.recNo);
        EXPECT_EQ(pac->RecordCount(), c.count);
    }
    pac->Last();
    EXPECT_EQ(nome->AsString(), QStringLiteral("Z"));
}

} // namespace
