/*
 * Tests for the data fields of the fixture's tables and database: opening and binding declared
 * fields, display and edit text, refusal of bad or unstorable input, the text and bytes written to
 * the SQLite file, and the field class made for each kind. Most tests open the fixture's tables
 * (pac, exam) and put a dataset into edit or insert mode before writing through its fields.
 * ErrorOf runs a lambda and returns the message of the error it raised, so each case compares or
 * searches that text. Each refused write is followed by a check that the field still holds its
 * earlier value.
 */
#include "DataFixture.h"

#include <functional>
#include <limits>

namespace {

using FieldTest = DataFixture;

// Each case sets up one broken alias, then opens a fresh TDatabase on it. The message must quote
// the alias and give the cause: the alias is not defined, its PATH folder is missing, the folder
// has no database.sqlite, or that file is 4096 bytes of junk. The setups only ever add to the
// alias file, so the cases can run in order.
TEST_F(FieldTest, ConnectionErrorsNameTheAlias) {
    struct Case {
        const char* alias;
        std::function<void()> prepare;
        const char* reason;
    } cases[] = {
        {"Desconhecido", [] {}, "not defined"},
        {"SemPasta",
         [this] {
             // Appends a raw section by hand so the alias points at a folder that was never
             // created, which AddAlias cannot produce.
             QFile f(env.AliasFile());
             f.open(QIODevice::Append | QIODevice::Text);
             f.write(QByteArray("[SemPasta]\nPATH=") +
                     QDir(env.Root()).filePath("nao-existe").toUtf8() + "\n");
         },
         "does not exist"},
        {"SemFicheiro", [this] { env.AddAlias(QStringLiteral("SemFicheiro")); },
         "database.sqlite does not exist"},
        {"Lixo",
         [this] {
             QFile f(QDir(env.AddAlias(QStringLiteral("Lixo"))).filePath("database.sqlite"));
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray(4096, 'x'));
         },
         "not a usable database"},
    };
    for (Case& c : cases) {
        // Runs before the database object exists, so Open sees the alias file as this case left
        // it.
        c.prepare();
        TDatabase other(nullptr, QStringLiteral("Other"));
        other.AliasName = QString::fromLatin1(c.alias);
        QString message = ErrorOf([&] { other.Open(); });
        EXPECT_TRUE(message.contains(QStringLiteral("'%1'").arg(c.alias))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.reason))) << message.toStdString();
        // A failed Open must leave the database disconnected as well as report the error.
        EXPECT_FALSE(other.Connected());
    }
    // Points the engine config at a file that does not exist, so opening the fixture's own
    // database fails at the config read, before any alias lookup.
    qputenv("DBENGINE_CONFIG", QDir(env.Root()).filePath("none.ini").toLocal8Bit());
    EXPECT_TRUE(ErrorOf([&] { db->Open(); }).contains(QStringLiteral("cannot be read")));
}

TEST_F(FieldTest, OpenBindsDeclaredFieldsByNameAndKind) {
    pac->Open();
    EXPECT_EQ(pac->RecordCount(), 4);
    // Lookup ignores case: "nome" and "Dnasc" return the fixture's bound fields, while an unknown
    // name raises an error prefixed with the table's name.
    EXPECT_EQ(pac->FieldByName(QStringLiteral("nome")), nome);
    EXPECT_EQ(pac->FieldByName(QStringLiteral("Dnasc")), dnasc);
    EXPECT_EQ(ErrorOf([&] { pac->FieldByName(QStringLiteral("MORADA")); }),
              QStringLiteral("TablePac: Field 'MORADA' not found"));

    // Each case declares one field on a fresh table and expects Open to refuse it: a column that
    // is not there, a declared kind that clashes with the column's SQL type, or a table that does
    // not exist. The message gives both the expected kind and the column's actual SQL type.
    struct Case {
        const char* table;
        TFieldType kind;
        const char* field;
        const char* error;
    } cases[] = {
        {"medico", TFieldType::ftString, "MORADA", "TableX: Field 'MORADA' not found"},
        {"medico", TFieldType::ftFloat, "NOME",
         "TableX: Type mismatch for field 'NOME', expecting: Float actual: VARCHAR(50)"},
        {"exame", TFieldType::ftInteger, "Peso",
         "TableX: Type mismatch for field 'Peso', expecting: Integer actual: SMALLINT"},
        {"exame", TFieldType::ftAutoInc, "CodigoPaciente",
         "TableX: Type mismatch for field 'CodigoPaciente', expecting: AutoInc actual: FLOAT"},
        {"ausente", TFieldType::ftString, "NOME", "TableX: Table does not exist: ausente.DB"},
    };
    for (const Case& c : cases) {
        TTable table(nullptr, QStringLiteral("TableX"));
        table.DatabaseName = QStringLiteral("DB");
        table.TableName = QStringLiteral("%1.DB").arg(c.table);
        CreateField(&table, QString(), QString::fromLatin1(c.field), c.kind, 50);
        EXPECT_EQ(ErrorOf([&] { table.Open(); }), QString::fromUtf8(c.error));
        // After any of these errors the table must stay inactive.
        EXPECT_FALSE(table.Active());
    }
}

TEST_F(FieldTest, DisplayAndEditTextsFollowTheFormats) {
    pac->Open();
    exam->Open();
    exam->Insert();
    struct Case {
        QVariant value;
        const char* display;
    } weights[] = {{0, ""}, {999, "999"}, {3500, "3.500"}, {-1200, "-1.200"}, {QVariant(), ""}};
    for (const Case& c : weights) {
        peso->SetValue(c.value);
        EXPECT_EQ(peso->DisplayText(), QString::fromUtf8(c.display));
        EXPECT_EQ(peso->Text(), peso->DisplayText());
    }
    peso->SetAsInteger(3500);
    // AsString ignores the display format and gives the bare digits.
    EXPECT_EQ(peso->AsString(), QStringLiteral("3500"));

    // 0.75 of a day is 18:00. A date field drops that part and keeps only the day.
    dataExame->SetAsDateTime(EncodeDate(2025, 3, 4) + 0.75);
    EXPECT_EQ(dataExame->AsDateTime(), EncodeDate(2025, 3, 4)); // a date keeps the day only
    EXPECT_EQ(dataExame->DisplayText(), QStringLiteral("04-03-2025"));
    // A date-time field leaves the time out of its display text when the time is midnight, and
    // shows hh:mm:ss otherwise.
    codigoExame->SetAsDateTime(EncodeDate(2025, 3, 4));
    EXPECT_EQ(codigoExame->DisplayText(), QStringLiteral("04-03-2025"));
    codigoExame->SetAsDateTime(EncodeDate(2025, 3, 4) + EncodeTime(9, 5, 7, 0));
    EXPECT_EQ(codigoExame->DisplayText(), QStringLiteral("04-03-2025 09:05:07"));
    codigoPaciente->SetAsFloat(12);
    EXPECT_EQ(codigoPaciente->DisplayText(), QStringLiteral("12"));
    pago->SetAsBoolean(true);
    // A boolean reads back as the text "True".
    EXPECT_EQ(pago->AsString(), QStringLiteral("True"));
    exam->Cancel();
}

TEST_F(FieldTest, BadTextsAreRefusedAndTheFieldKeepsItsValue) {
    pac->Open();
    exam->Open();
    exam->Edit();
    // Starts Peso from a known value so every refused case can be checked against it.
    peso->SetAsString(QStringLiteral("3500"));
    struct Case {
        TField* field;
        const char* text;
        const char* error;
    } cases[] = {
        {peso, "3.500", "'3.500' is not a valid integer value"},
        {peso, "32768",
         "32768 is not a valid value for field 'Peso'. The allowed range is -32768 to 32767"},
        {peso, "-32769",
         "-32769 is not a valid value for field 'Peso'. The allowed range is -32768 to 32767"},
        {peso, "99999999999999999999", "is not a valid value for field 'Peso'"},
        {peso, "12a", "'12a' is not a valid integer value"},
        {codigoPaciente, "1,2,3", "'1,2,3' is not a valid floating point value"},
        {dataExame, "31-02-2025", "'31-02-2025' is not a valid date"},
        {codigoExame, "amanhã", "is not a valid date"},
    };
    for (const Case& c : cases) {
        QVariant before = c.field->Value();
        QString message = ErrorOf([&] { c.field->SetAsString(QString::fromUtf8(c.text)); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.error))) << message.toStdString();
        EXPECT_EQ(c.field->Value(), before) << c.text;
    }
    // A leading plus sign is accepted, and empty text sets the field to null rather than zero.
    peso->SetAsString(QStringLiteral("+32767"));
    EXPECT_EQ(peso->AsInteger(), 32767);
    peso->SetAsString(QString());
    EXPECT_TRUE(peso->IsNull());
    exam->Cancel();

    pac->Edit();
    // NOME holds 50 characters: 51 are refused, and exactly 50 are stored whole.
    EXPECT_TRUE(ErrorOf([&] {
                    nome->SetAsString(QString(51, QLatin1Char('A')));
                }).contains(QStringLiteral("Value too long for field 'NOME'")));
    nome->SetAsString(QString(50, QLatin1Char('A')));
    EXPECT_EQ(nome->AsString().size(), 50);
    pac->Cancel();
}

TEST_F(FieldTest, TextWithHalfASurrogatePairIsRefusedAndAWholePairIsStored) {
    pac->Open();
    exam->Open();
    const QChar high(0xD83D), low(0xDE00);
    struct Case {
        TField* field;
        QString text;
        // Position is 1-based and marks the first lone half. In "JO", high, "O" the high half sits
        // at index 2 with no low half after it, so position 3 is reported. In the last case the
        // first pair at indexes 3 and 4 is whole, so the lone low half at index 8 is reported as
        // 9.
        int position;
    } cases[] = {
        {nome, QStringLiteral("JO") + high + QStringLiteral("O"), 3},
        {nome, QStringLiteral("ANA ") + low, 5},
        {nome, QStringLiteral("RUI") + high, 4},
        {nome, QString(low) + high, 1},
        {nota, QStringLiteral("ok ") + high + low + QStringLiteral(" e ") + low + high + low, 9},
    };
    for (const Case& c : cases) {
        TDataSet* data = c.field->DataSet();
        data->Edit();
        const QVariant before = c.field->Value();
        EXPECT_EQ(ErrorOf([&] { c.field->SetAsString(c.text); }),
                  QStringLiteral("Field '%1' holds a damaged character at position %2, which "
                                 "cannot be stored: type it again")
                      .arg(c.field->FieldName())
                      .arg(c.position));
        EXPECT_EQ(c.field->Value(), before);
        // Cancel drops the edit state, so the next case can call Edit on the same dataset.
        data->Cancel();
    }
    pac->Edit();
    nome->SetAsString(QStringLiteral("ANA ") + high + low);
    pac->Post();
    // The hex of the stored column checks that a whole surrogate pair was written as one UTF-8
    // sequence, byte for byte.
    EXPECT_EQ(FileValue("SELECT hex(NOME) FROM paciente WHERE NF = 2"),
              QStringLiteral("414E4120F09F9880"));
}

// Bytes another program stored in its own code page, each shown as its
// Windows-1252 character; UTF-8 around them reads as UTF-8.
TEST_F(FieldTest, TextThatIsNotUtf8IsShownAsWindowsWroteIt) {
    struct Case {
        const char* hex;
        QString shown;
    } cases[] = {
        {"4A4FC34F", QStringLiteral("JOÃO")},
        {"4A4FC3834F", QStringLiteral("JOÃO")},
        {"C383C3", QStringLiteral("ÃÃ")},
        {"80419F", QStringLiteral("€AŸ")},
        {"8D", QString(QChar(0x8D))},
        {"EDA080", QStringLiteral("í\u00A0€")},
        {"C0AF", QStringLiteral("À¯")},
        {"E282", QStringLiteral("â‚")},
        {"F09F9880F0", QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("ð")},
        {"F4908080", QStringLiteral("ô\u0090€€")},
    };
    for (const Case& c : cases) {
        // CAST of a blob literal writes the raw bytes into the TEXT column without any encoding
        // step, just as another program might.
        Exec(QStringLiteral("UPDATE paciente SET NOME = CAST(X'%1' AS TEXT) WHERE NF = 1")
                 .arg(QLatin1String(c.hex))
                 .toUtf8()
                 .constData());
        // Closing and reopening makes the table read the row again from the file instead of its
        // cached value.
        pac->Close();
        pac->Open();
        ASSERT_TRUE(pac->Locate(QStringLiteral("NF"), 1, 0));
        EXPECT_EQ(nome->AsString(), c.shown) << c.hex;
    }
}

TEST_F(FieldTest, WritingOutsideEditModeIsRefused) {
    // A closed dataset and an open one in browse mode each refuse writes with their own message,
    // and the refused write leaves the stored name unchanged.
    EXPECT_EQ(ErrorOf([&] { nome->SetAsString(QStringLiteral("X")); }),
              QStringLiteral("TablePac: Cannot perform this operation on a closed dataset"));
    pac->Open();
    EXPECT_EQ(ErrorOf([&] { nome->SetAsString(QStringLiteral("X")); }),
              QStringLiteral("TablePac: Dataset not in edit or insert mode"));
    EXPECT_EQ(nome->AsString(), QStringLiteral("ANA"));
}

TEST_F(FieldTest, StoredFormsAreReadableIsoTextAndRoundTrip) {
    pac->Open();
    pac->Insert();
    nome->SetAsString(QStringLiteral("CONCEIÇÃO"));
    dnasc->SetAsDateTime(EncodeDate(2023, 7, 9) + EncodeTime(13, 45, 10, 123));
    pac->Post();
    // A date-time goes into the file as ISO text with milliseconds.
    EXPECT_EQ(FileValue("SELECT DNASC FROM paciente WHERE NOME = 'CONCEIÇÃO'"),
              QStringLiteral("2023-07-09 13:45:10.123"));
    exam->Open();
    exam->Insert();
    codigoExame->SetAsDateTime(EncodeDate(2025, 1, 1) + EncodeTime(10, 0, 0, 0));
    dataExame->SetAsDateTime(EncodeDate(2025, 1, 1));
    pago->SetAsBoolean(true);
    exam->Post();
    // A date is stored with no time part and a boolean as 1. CodigoPaciente, which this insert
    // never sets, reads 5.0.
    EXPECT_EQ(FileValue("SELECT DataExame || '|' || Pago || '|' || CodigoPaciente FROM exame WHERE "
                        "CodigoExame LIKE '2025-01-01%'"),
              QStringLiteral("2025-01-01|1|5.0"));
    pac->Close();
    pac->Open();
    // A case-insensitive Locate finds the accented name again after a reopen, and the milliseconds
    // come back unchanged.
    ASSERT_TRUE(
        pac->Locate(QStringLiteral("NOME"), QStringLiteral("conceição"), loCaseInsensitive));
    EXPECT_EQ(dnasc->AsDateTime(), EncodeDate(2023, 7, 9) + EncodeTime(13, 45, 10, 123));
}

TEST_F(FieldTest, EachFieldIsOfTheClassOfItsKind) {
    struct Case {
        TFieldType kind;
        std::function<bool(TField*)> isOfClass;
    } cases[] = {
        {TFieldType::ftString, [](TField* f) { return dynamic_cast<TStringField*>(f); }},
        {TFieldType::ftSmallint, [](TField* f) { return dynamic_cast<TSmallintField*>(f); }},
        {TFieldType::ftInteger, [](TField* f) { return dynamic_cast<TIntegerField*>(f); }},
        {TFieldType::ftFloat, [](TField* f) { return dynamic_cast<TFloatField*>(f); }},
        {TFieldType::ftBoolean, [](TField* f) { return dynamic_cast<TBooleanField*>(f); }},
        {TFieldType::ftDate, [](TField* f) { return dynamic_cast<TDateField*>(f); }},
        {TFieldType::ftDateTime, [](TField* f) { return dynamic_cast<TDateTimeField*>(f); }},
        {TFieldType::ftAutoInc, [](TField* f) { return dynamic_cast<TAutoIncField*>(f); }},
        {TFieldType::ftMemo, [](TField* f) { return dynamic_cast<TMemoField*>(f); }},
    };
    // A table that has not been configured is enough here, because the fields are only created,
    // never opened.
    TTable table;
    for (const Case& c : cases) {
        // The kind's own name is used as the field name, so each created field is distinct and
        // shows up in failure output.
        TField* field = CreateField(&table, QString(), FieldTypeName(c.kind), c.kind, 10);
        EXPECT_TRUE(c.isOfClass(field)) << FieldTypeName(c.kind).toStdString();
        // The class must match the kind, and the field must report that same kind back.
        EXPECT_EQ(field->DataType(), c.kind);
    }
}

TEST_F(FieldTest, ValuesTheFileCannotKeepAreRefused) {
    pac->Open();
    exam->Open();
    exam->Edit();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        TField* field;
        QVariant value;
    } cases[] = {
        {codigoPaciente, nan},      {codigoPaciente, inf},    {codigoPaciente, -inf},
        {dataExame, 1e9},           {dataExame, -1e9},        {dataExame, nan},
        {codigoExame, 2958466.0},   {codigoExame, -693594.0}, {codigoExame, QDate()},
        {codigoExame, QDateTime()},
    };
    for (const Case& c : cases) {
        const QVariant before = c.field->Value();
        EXPECT_THROW(c.field->SetValue(c.value), EConvertError)
            << c.field->FieldName().toStdString() << " " << c.value.toString().toStdString();
        EXPECT_EQ(c.field->Value(), before);
    }
    // The first and last days the file's date text holds are kept.
    codigoExame->SetAsDateTime(EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 0));
    dataExame->SetAsDateTime(EncodeDate(1, 1, 1));
    exam->Post();
    // Both extremes are stored as four-digit years in the file text.
    EXPECT_EQ(FileValue("SELECT CodigoExame || ' ' || DataExame || ' ' || CodigoPaciente FROM "
                        "exame WHERE rowid = 3"),
              QStringLiteral("9999-12-31 23:59:59.000 0001-01-01 2.0"));
}

TEST_F(FieldTest, TheEditTextOfADateReadsBackAsTheSameValueInEveryLocale) {
    pac->Open();
    exam->Open();
    exam->Edit();
    // 0.34375 of a day is 08:15:00. The last value carries 250 ms, so the edit text must keep
    // whatever precision the stored value has, or the read-back would differ.
    const TDateTime values[] = {EncodeDate(1970, 5, 1), EncodeDate(2024, 2, 29) + 0.34375,
                                EncodeDate(2025, 1, 1) + EncodeTime(9, 0, 0, 250)};
    for (const char* locale : {"pt_PT", "C", "en_US", "de_DE", "ja_JP"}) {
        // Installs each locale's format settings for all later text conversions in this test.
        SetFormatSettings(FormatSettingsOf(QLocale(QString::fromLatin1(locale))));
        for (TDateTime value : values) {
            for (TField* field : {codigoExame, dataExame}) {
                field->SetAsDateTime(value);
                const QVariant stored = field->Value();
                const QString text = field->Text();
                // Feeding a field its own edit text must be accepted and must give back exactly
                // the stored value.
                EXPECT_NO_THROW(field->SetAsString(text)) << locale << " " << text.toStdString();
                EXPECT_EQ(field->Value(), stored) << locale << " " << text.toStdString();
                // The text must hold the full four-digit year, which rules out two-digit year
                // formats.
                EXPECT_TRUE(text.contains(QString::number(DateOf(value).year())))
                    << locale << " " << text.toStdString();
            }
        }
    }
    exam->Cancel();
}

} // namespace
