#include "DataFixture.h"

#include <QTest>

namespace {

// The picker's kind of list: exams joined to their patient and doctor,
// newest day first, enough of them that the rows before a far day are
// counted while the event loop runs.
class QueryLocateTest : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        // 997 days from 2020-01-01, every seventh without exams; about 30 a
        // day, some stored with a time of day (midnight among them), some of
        // no doctor on file and so not listed.
        Exec(R"(
            CREATE TABLE eco (CodigoPaciente FLOAT, CodigoExame TIMESTAMP, DataExame DATE,
                              Executor INTEGER, Medico VARCHAR(60));
            CREATE INDEX ECO_DATAEXAME ON eco (DataExame);
            WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000)
            INSERT INTO eco SELECT 1 + i % 4, printf('2019-01-01 00:00:%02d.%03d', i % 60, i % 1000),
                CASE i % 13 WHEN 0 THEN date('2020-01-01', '+' || (i * 7919 % 997) || ' days') || ' 00:00:00.000'
                            WHEN 1 THEN date('2020-01-01', '+' || (i * 7919 % 997) || ' days') || ' 17:45:00.000'
                            ELSE date('2020-01-01', '+' || (i * 7919 % 997) || ' days') END,
                CASE i % 17 WHEN 0 THEN NULL WHEN 1 THEN 99 ELSE 1 + i % 3 END, 'ref ' || i
            FROM n WHERE (i * 7919 % 997) % 7 <> 3;
        )");
        query = std::make_unique<TQuery>(nullptr, QStringLiteral("QueryPesq1"));
        query->DatabaseName = QStringLiteral("DB");
        query->SetSQL(QStringLiteral(
            "select dataexame, codigoexame, nf, paciente.nome, medico.nome, medico from eco, "
            "paciente, medico where nf = eco.codigopaciente and medico.codigo = executor order "
            "by dataexame desc"));
        dataexame = new TDateField(query.get(), QStringLiteral("QueryPesq1dataexame"),
                                   QStringLiteral("dataexame"));
        codigoexame = new TDateTimeField(query.get(), QStringLiteral("QueryPesq1codigoexame"),
                                         QStringLiteral("codigoexame"));
        new TIntegerField(query.get(), QStringLiteral("QueryPesq1nf"), QStringLiteral("nf"));
        new TStringField(query.get(), QStringLiteral("QueryPesq1medico"), QStringLiteral("medico"),
                         60);
    }

    struct Listed {
        double day;
        QString exam; // the exam's identity with its place among the day's
    };

    // The list as a walk from its first row reads it.
    std::vector<Listed> Walk() {
        std::vector<Listed> rows;
        for (query->First(); !query->Eof(); query->Next())
            rows.push_back({DatePart(dataexame->AsDateTime()), Identity()});
        return rows;
    }
    QString Identity() const {
        return query->FieldByName(QStringLiteral("nf"))->AsString() + QLatin1Char('/') +
               DateTimeToIso(codigoexame->AsDateTime()) + QLatin1Char('/') +
               query->FieldByName(QStringLiteral("medico"))->AsString();
    }
    static int FirstOfDay(const std::vector<Listed>& rows, TDateTime key) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].day == DatePart(key))
                return static_cast<int>(i);
        return -1;
    }

    std::unique_ptr<TQuery> query;
    TField* dataexame = nullptr;
    TField* codigoexame = nullptr;
};

TEST_F(QueryLocateTest, ADayIsFoundOnTheRowAWalkFindsWithTheWalksNeighbours) {
    for (const bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "through the index" : "without the index");
        if (!indexed)
            Exec("DROP INDEX ECO_DATAEXAME;");
        query->Open();
        const std::vector<Listed> walk = Walk();
        ASSERT_GT(walk.size(), 20000u);
        const TDateTime newest = walk.front().day, oldest = walk.back().day;
        const struct {
            const char* what;
            TDateTime key;
        } cases[] = {
            {"the newest day", newest},
            {"the oldest day", oldest},
            {"a day in the middle", EncodeDate(2021, 6, 15)},
            {"a day far back, with a time of day", EncodeDate(2020, 2, 3) + 0.7},
            {"a day one second before midnight", EncodeDate(2022, 3, 1) + 86399.0 / 86400},
            {"a day without exams", EncodeDate(2020, 1, 4)},
            {"a day before the oldest", oldest - 1},
            {"a day after the newest", newest + 1},
            {"a day long before", EncodeDate(1990, 1, 1)},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const int expected = FirstOfDay(walk, c.key);
            query->First();
            query->MoveBy(7);
            const QString before = Identity();
            EXPECT_EQ(
                query->Locate(QStringLiteral("dataexame"), c.key, loCaseInsensitive | loPartialKey),
                expected >= 0);
            if (expected < 0) {
                EXPECT_EQ(Identity(), before);
                EXPECT_EQ(query->RecNo(), 8);
                continue;
            }
            EXPECT_EQ(Identity(), walk[expected].exam);
            // Its position may be counted after the row is shown.
            QTRY_COMPARE(query->RecNo(), expected + 1);
            EXPECT_EQ(Identity(), walk[expected].exam);
            query->Prior();
            if (expected > 0) {
                EXPECT_EQ(Identity(), walk[expected - 1].exam);
            }
            query->MoveBy(expected > 0 ? 2 : 1);
            EXPECT_EQ(Identity(), walk[expected + 1].exam);
            EXPECT_EQ(query->RecNo(), expected + 2);
        }
        EXPECT_EQ(query->RecordCount(), static_cast<int>(walk.size()));
        query->Last();
        EXPECT_EQ(Identity(), walk.back().exam);
        query->Close();
    }
}

TEST_F(QueryLocateTest, TheRowsBeforeAFarDayAreCountedOnceEvenWhenAskedForAtOnce) {
    query->Open();
    const std::vector<Listed> walk = Walk();
    const TDateTime key = walk.back().day;
    query->First();
    ASSERT_TRUE(query->Locate(QStringLiteral("dataexame"), key, 0));
    // The count asked for before the event loop runs is the walk's.
    EXPECT_EQ(query->RecordCount(), static_cast<int>(walk.size()));
    EXPECT_EQ(query->RecNo(), FirstOfDay(walk, key) + 1);
    EXPECT_EQ(Identity(), walk[FirstOfDay(walk, key)].exam);
    // Rows far behind the current one are read again from the start.
    query->MoveBy(-(query->RecNo() - 3));
    EXPECT_EQ(query->RecNo(), 3);
    EXPECT_EQ(Identity(), walk[2].exam);
    EXPECT_EQ(query->ValueAt(20000, codigoexame).toDouble(), [&] {
        query->MoveBy(20000 - 2);
        return codigoexame->AsDateTime();
    }());
}

TEST_F(QueryLocateTest, AWriteWhileTheRowsBeforeADayAreCountedLeavesPositionsAndRowsRight) {
    query->Open();
    const std::vector<Listed> walk = Walk();
    const TDateTime key = walk[walk.size() * 3 / 4].day;
    query->First();
    ASSERT_TRUE(query->Locate(QStringLiteral("dataexame"), key, 0));
    ASSERT_FALSE(query->PositionsCounted());
    // A write of the same connection, while the list and its count are half read.
    TQuery write(nullptr, QStringLiteral("Query1"));
    write.DatabaseName = QStringLiteral("DB");
    write.SetSQL(QStringLiteral("UPDATE medico SET NOME = NOME"));
    write.ExecSQL();
    EXPECT_EQ(query->RecordCount(), static_cast<int>(walk.size()));
    const int first = FirstOfDay(walk, key);
    EXPECT_EQ(query->RecNo(), first + 1);
    query->Next();
    EXPECT_EQ(Identity(), walk[first + 1].exam);
}

TEST_F(QueryLocateTest, AValueThatSortsBeforeEveryDateIsStillFoundByTheWalk) {
    // Another program stored a day with a blank in front: it reads as that
    // day, but sorts away from it.
    Exec("UPDATE eco SET DataExame = ' 2023-09-09' WHERE rowid = (SELECT min(rowid) FROM eco WHERE "
         "Executor = 2);");
    query->Open();
    const std::vector<Listed> walk = Walk();
    ASSERT_TRUE(query->Locate(QStringLiteral("dataexame"), EncodeDate(2023, 9, 9), 0));
    EXPECT_EQ(Identity(), walk[FirstOfDay(walk, EncodeDate(2023, 9, 9))].exam);
    EXPECT_EQ(query->RecNo(), FirstOfDay(walk, EncodeDate(2023, 9, 9)) + 1);
}

} // namespace
