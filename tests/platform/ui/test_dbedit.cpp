/*
 * Tests the data-aware edit and memo against the clinic data of `DataControlsTest`. Each helper
 * places a control on the shared window and binds it to a data source and field. Most tests then
 * drive the controls with real focus changes and keys, because the field is written only when the
 * focus leaves, on Return, or when the dataset posts. Edits start only when the data source's
 * `AutoEdit` allows or the dataset is already editing.
 */
#include "DataControlsFixture.h"

#include "platform/ui/Forms.h"

#include <QScrollBar>
#include <functional>

namespace {

class DBEditTest : public DataControlsTest {
protected:
    // Each edit needs its own `top` so that several on one window do not overlap.
    TDBEdit* Edit(TDataSource* source, const char* field, int top = 10) {
        auto* edit = Add<TDBEdit>(QRect(10, top, 200, 22));
        edit->SetDataSource(source);
        edit->SetDataField(QString::fromLatin1(field));
        return edit;
    }
    TDBMemo* Memo(TDataSource* source, const char* field) {
        auto* memo = Add<TDBMemo>(QRect(10, 200, 300, 150));
        memo->SetDataSource(source);
        memo->SetDataField(QString::fromLatin1(field));
        return memo;
    }
};

// Each step acts on the datasets and then checks all four edits at once, so a change to one
// dataset is seen to follow through to the controls linked to it.
TEST_F(DBEditTest, ShowsTheDisplayTextOfTheCurrentRow) {
    OpenAll();
    TDBEdit* name = Edit(pacSource, "Nome");
    TDBEdit* birth = Edit(pacSource, "Dnasc", 40);
    TDBEdit* weight = Edit(examSource, "Peso", 70);
    TDBEdit* date = Edit(examSource, "DataExame", 100);
    const struct {
        const char* step;
        std::function<void()> act;
        const char *name, *birth, *weight, *date;
    } steps[] = {
        {"first patient", [] {}, "ANA", "29-02-2020 08:15:00", "999", "11-11-2024"},
        {"another patient and exam",
         [&] {
             // A case-insensitive locate moves to SILVA; the exam locate then picks the 4100 exam
             // among SILVA's, shown with a thousands separator as "4.100".
             pac->Locate(QStringLiteral("NOME"), QStringLiteral("silva"), loCaseInsensitive);
             exam->Locate(QStringLiteral("Peso"), 4100, 0);
         },
         "SILVA", "01-06-2024", "4.100", "20-12-2024"},
        {"a weight of zero",
         [&] {
             // A weight of zero is shown as an empty edit, not as "0".
             exam->Edit();
             peso->SetAsInteger(0);
         },
         "SILVA", "01-06-2024", "", "20-12-2024"},
        {"a patient without exams",
         [&] {
             // Cancel first, since moving the patient would otherwise post the zero weight. bruno
             // has no exams, so the exam edits go blank and his empty birth date shows as blank
             // too.
             exam->Cancel();
             pac->Locate(QStringLiteral("NOME"), QStringLiteral("bruno"), 0);
         },
         "bruno", "", "", ""},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(name->text(), QString::fromUtf8(s.name));
        EXPECT_EQ(birth->text(), QString::fromUtf8(s.birth));
        EXPECT_EQ(weight->text(), QString::fromUtf8(s.weight));
        EXPECT_EQ(date->text(), QString::fromUtf8(s.date));
    }
    // Numeric fields align right and text fields align left.
    EXPECT_EQ(weight->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(name->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

// With `AutoEdit` off on the exam source, typing in the weight changes nothing and the dataset
// stays in browse mode.
TEST_F(DBEditTest, TypingNeedsEditModeUnlessTheDataSourceStartsAnEdit) {
    OpenAll();
    examSource->AutoEdit = false;
    TDBEdit* weight = Edit(examSource, "Peso");
    TDBEdit* name = Edit(pacSource, "Nome", 40);
    name->SetCharCase(TEditCharCase::ecUpperCase);

    Focus(weight);
    QTest::keyClick(weight, Qt::Key_End);
    QTest::keyClicks(weight, "12");
    QTest::keyClick(weight, Qt::Key_Backspace);
    EXPECT_EQ(weight->text(), QStringLiteral("999"));
    EXPECT_EQ(exam->State(), TDataSetState::dsBrowse);

    exam->Edit();
    QTest::keyClicks(weight, "1");
    EXPECT_EQ(weight->text(), QStringLiteral("9991"));
    // Typing changes only the control; the field takes the text when the focus moves on.
    EXPECT_EQ(peso->AsInteger(), 999) << "written only when the focus leaves";
    Focus(name);
    EXPECT_EQ(peso->AsInteger(), 9991);
    exam->Post();

    // The patients' source keeps `AutoEdit`, so typing starts an edit, and `ecUpperCase` turns
    // "maria jos" plus "é" into "MARIA JOSÉ".
    name->selectAll();
    QTest::keyClicks(name, "maria jos");
    QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QStringLiteral("é"), Qt::NoModifier);
    EXPECT_EQ(pac->State(), TDataSetState::dsEdit) << "the patients' source starts edits itself";
    EXPECT_EQ(name->text(), QStringLiteral("MARIA JOSÉ"));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(nome->AsString(), QStringLiteral("MARIA JOSÉ"));

    QTest::keyClicks(name, "X");
    // Escape throws away what was typed and shows the field's value again, clearing `Modified`.
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(name->text(), QStringLiteral("MARIA JOSÉ"));
    EXPECT_FALSE(name->Modified());

    name->selectAll();
    QTest::keyClicks(name, "ze");
    // Post reads the text of the focused edit, so "ZE" is saved without the focus ever leaving.
    pac->Post(); // a post takes what the focused edit holds
    EXPECT_EQ(FileValue("SELECT NOME FROM paciente WHERE NF = 2"), QStringLiteral("ZE"));
}

// Characters a field refuses beep and are dropped. Texts that fail conversion or the field's range
// show an error, keep the field's old value and stay selected for correction. Worked case: "1a2.b"
// drops a, . and b with three beeps and stores 12.
TEST_F(DBEditTest, RefusedCharactersBeepAndRefusedTextsKeepTheFieldsValue) {
    OpenAll();
    pac->Locate(QStringLiteral("NOME"), QStringLiteral("SILVA"), 0);
    exam->Locate(QStringLiteral("Peso"), 3500, 0);
    TDBEdit* weight = Edit(examSource, "Peso");
    Edit(pacSource, "Nome", 40);
    const struct {
        const char* name;
        bool replace; // select all before typing, or append
        const char* keys;
        int beeps;
        const char* error;
        int stored;
        // Appending "1" to the shown "3.500" offers "3.5001", which still contains the thousands
        // separator and fails integer conversion. 40000 exceeds the field's -32768 to 32767 range.
        const char* shown;
    } cases[] = {
        {"letters and a separator", true, "1a2.b", 3, nullptr, 12, "12"},
        {"signs are taken", true, "-7", 0, nullptr, -7, "-7"},
        {"the offered text still has its thousands separator", false, "1", 0,
         "'3.5001' is not a valid integer value", 3500, "3.5001"},
        {"out of range", true, "40000", 0,
         "40000 is not a valid value for field 'Peso'. The allowed range is -32768 to 32767", 3500,
         "40000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exam->Edit();
        Focus(weight);
        // Replace cases select all first; append cases put the cursor after the shown text.
        if (c.replace)
            weight->selectAll();
        else
            QTest::keyClick(weight, Qt::Key_End);
        // Beeps and error boxes are counted as differences from these snapshots, so earlier cases
        // do not disturb later ones.
        const int beeps = dialogs->Beeps();
        const std::size_t errors = ErrorTexts().size();
        QTest::keyClicks(weight, c.keys);
        QTest::keyClick(weight, Qt::Key_Return);
        EXPECT_EQ(dialogs->Beeps() - beeps, c.beeps);
        const std::vector<QString> shown = ErrorTexts();
        if (c.error) {
            ASSERT_EQ(shown.size(), errors + 1);
            EXPECT_EQ(shown.back(), QString::fromUtf8(c.error));
        } else {
            EXPECT_EQ(shown.size(), errors);
        }
        EXPECT_EQ(peso->AsInteger(), c.stored);
        // A refused text stays, selected, for the user to correct.
        EXPECT_EQ(weight->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(weight->selectedText(), weight->text());
        EXPECT_EQ(exam->State(), TDataSetState::dsEdit);
        // Cancel puts the weight back to 3500 so each case starts from the same value.
        exam->Cancel();
    }
    // A command key is no typing: Ctrl+A selects the number without a beep.
    exam->Edit();
    Focus(weight);
    QTest::keyClick(weight, Qt::Key_End);
    const int beeps = dialogs->Beeps();
    // Ctrl+A is handled as a command, so it selects instead of being checked as a character.
    QTest::keyClick(weight, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(dialogs->Beeps(), beeps);
    EXPECT_EQ(weight->selectedText(), QStringLiteral("3.500"));
    exam->Cancel();
}

// Each field type has its own set of accepted characters: integer types take digits and signs,
// float also takes the comma and exponent letters, and text and date fields here take any
// character tried.
TEST_F(DBEditTest, FieldKindsTakeTheirCharacters) {
    const struct {
        TFieldType type;
        const char* valid;
        const char* refused;
    } cases[] = {
        {TFieldType::ftSmallint, "0123456789+-", "a.,e "},
        {TFieldType::ftInteger, "0123456789+-", "a.,e "},
        {TFieldType::ftFloat, "0123456789+-,eE", "a. x"},
        {TFieldType::ftString, "a.,e 1+", ""},
        {TFieldType::ftDate, "0-9/a", ""},
    };
    for (const auto& c : cases) {
        // A standalone field with no dataset is enough, because only its type is consulted.
        TField field(nullptr, QStringLiteral("F"), QStringLiteral("F"), c.type);
        for (QChar ch : QString::fromLatin1(c.valid))
            EXPECT_TRUE(IsValidFieldChar(&field, ch))
                << FieldTypeName(c.type).toStdString() << " " << ch.toLatin1();
        for (QChar ch : QString::fromLatin1(c.refused))
            EXPECT_FALSE(IsValidFieldChar(&field, ch))
                << FieldTypeName(c.type).toStdString() << " " << ch.toLatin1();
    }
}

// Text edits take their field's size as `maxLength`; the weight, a number, keeps `QLineEdit`'s
// default of 32767.
TEST_F(DBEditTest, TextFieldsLimitTheLengthTyped) {
    OpenAll();
    TDBEdit* name = Edit(pacSource, "Nome");
    TDBEdit* type = Edit(tipoSource, "Tipo", 40);
    TDBEdit* weight = Edit(examSource, "Peso", 70);
    EXPECT_EQ(name->maxLength(), 50);
    EXPECT_EQ(type->maxLength(), 255);
    EXPECT_EQ(weight->maxLength(), 32767);
    Focus(name);
    name->selectAll();
    // 60 characters typed, only 50 kept; leaving the edit writes those 50 to the field.
    QTest::keyClicks(name, QString(60, QLatin1Char('A')));
    EXPECT_EQ(name->text().size(), 50);
    Focus(type);
    EXPECT_EQ(nome->AsString(), QString(50, QLatin1Char('A')));
}

// `OnEnter` and `OnExit` recolour the date edit. The test checks that they run once each and only
// when the focus moves between controls in the window.
TEST_F(DBEditTest, EnterAndExitEventsRunOnlyWhenTheFocusChangesControl) {
    OpenAll();
    TDBEdit* date = Edit(examSource, "DataExame");
    TDBEdit* other = Edit(pacSource, "Nome", 40);
    const QColor lightYellow(255, 255, 189), white(255, 255, 255), navy(0, 0, 128), black(0, 0, 0);
    date->SetColor(lightYellow);
    Focus(other);
    std::vector<QString> events;
    date->OnEnter = [&](QObject* sender) {
        events.push_back(sender == date ? QStringLiteral("enter") : QStringLiteral("?"));
        date->SetColor(white);
        date->SetFontColor(navy);
    };
    date->OnExit = [&](QObject* sender) {
        events.push_back(sender == date ? QStringLiteral("exit") : QStringLiteral("?"));
        date->SetColor(lightYellow);
        date->SetFontColor(black);
    };
    Focus(date);
    EXPECT_EQ(date->Color(), white);
    EXPECT_EQ(date->FontColor(), navy);

    // Focus going to another window and coming back leaves the date edit focused and must run
    // neither event.
    QWidget elsewhere; // another window taking the focus is no exit
    elsewhere.setGeometry(400, 400, 100, 100);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(date->hasFocus());

    Focus(other);
    EXPECT_EQ(events, (std::vector<QString>{"enter", "exit"}));
    EXPECT_EQ(date->Color(), lightYellow);
    EXPECT_EQ(date->FontColor(), black);
}

// The memo must show stored text with line ends as plain newlines, yet write it back character for
// character. Each case stores a value by SQL, edits another field, then appends a line, a tab and
// "c d".
TEST_F(DBEditTest, MemoKeepsTheTextCharacterForCharacter) {
    const struct {
        const char* name;
        // The stored value is built by SQL so that carriage returns can be placed without escapes
        // in C.
        const char* stored; // SQL expression
        const char* shown;
        const char* written;
    } cases[] = {
        {"Windows line ends", "'a' || char(13) || char(10) || 'b'", "a\nb", "a\r\nb\r\n\tc d"},
        {"Unix line ends", "'a' || char(10) || 'b'", "a\nb", "a\nb\n\tc d"},
        {"RTF source stays text", "'{\\rtf1 a}'", "{\\rtf1 a}", "{\\rtf1 a}\n\tc d"},
        {"empty", "NULL", "", "\n\tc d"},
    };
    tipo->Open();
    TDBMemo* memo = Memo(tipoSource, "Relatorio");
    TDBEdit* name = Edit(tipoSource, "Tipo");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tipo->Close();
        // The dataset is closed while SQL updates the row, then reopened so it reads the new
        // value.
        Exec(QStringLiteral("UPDATE tipo SET Relatorio = %1 WHERE Id = 1")
                 .arg(QString::fromLatin1(c.stored))
                 .toUtf8()
                 .constData());
        tipo->Open();
        EXPECT_EQ(memo->toPlainText(), QString::fromLatin1(c.shown));

        // Another field's change leaves the memo's stored text alone.
        Focus(name);
        QTest::keyClicks(name, "x");
        tipo->Post();
        // The file's value is compared with the same SQL expression evaluated on its own, so any
        // change to the memo's line ends or NULL would show here.
        EXPECT_EQ(FileValue("SELECT coalesce(Relatorio, '<null>') FROM tipo WHERE Id = 1"),
                  FileValue(QStringLiteral("SELECT coalesce(%1, '<null>')")
                                .arg(QString::fromLatin1(c.stored))
                                .toUtf8()
                                .constData()));

        Focus(memo);
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClick(memo, Qt::Key_Tab);
        QTest::keyClicks(memo, "c d");
        EXPECT_TRUE(memo->hasFocus()) << "Tab is a character in the memo";
        EXPECT_EQ(tipo->State(), TDataSetState::dsEdit);
        Focus(name);
        // The new line follows the stored text's line ends: after a Windows-style text it is
        // written as `\r\n`, otherwise as `\n`.
        EXPECT_EQ(tipoRelatorio->AsString(), QString::fromLatin1(c.written));
        tipo->Post();
        EXPECT_EQ(FileValue("SELECT Relatorio FROM tipo WHERE Id = 1"),
                  QString::fromLatin1(c.written));
    }
    // The memo has a vertical scroll bar always on, no horizontal one, and wraps at the widget's
    // width.
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

// With `AutoEdit` off the memo takes no typing in browse mode, but after `Insert` the new row
// takes text.
TEST_F(DBEditTest, MemoTypesNothingWithoutAnEdit) {
    tipo->Open();
    tipoSource->AutoEdit = false;
    TDBMemo* memo = Memo(tipoSource, "Relatorio");
    Focus(memo);
    QTest::keyClicks(memo, "abc");
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("modelo eco"));
    EXPECT_EQ(tipo->State(), TDataSetState::dsBrowse);
    tipo->Insert(); // a new row takes text
    QTest::keyClicks(memo, "novo");
    tipo->Post();
    // Three types exist, so the inserted row gets Id 4.
    EXPECT_EQ(FileValue("SELECT Relatorio FROM tipo WHERE Id = 4"), QStringLiteral("novo"));
}

// Tab as the first key starts the edit and is typed as a character, so the focus stays in the
// memo.
TEST_F(DBEditTest, TabAsTheFirstKeyStartsTheEditAndStaysInTheMemo) {
    tipo->Open();
    TDBMemo* memo = Memo(tipoSource, "Relatorio");
    Focus(memo);
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(tipo->State(), TDataSetState::dsEdit);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("\tmodelo eco"));

    // Without an edit, Tab neither types nor leaves.
    tipo->Cancel();
    tipoSource->AutoEdit = false;
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(tipo->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("modelo eco"));
}

// Binding properties hold names: a name qualified by a module not yet registered stays pending,
// while a plain name resolves among the form's own components.
TEST_F(DBEditTest, LayoutPropertiesBindNowOrWhenTheDataModuleRegisters) {
    OpenAll();
    auto module = std::make_unique<QObject>();
    module->setObjectName(QStringLiteral("DataModule1"));
    TForm form(nullptr, QStringLiteral("FormTeste"));
    auto* local = new TDataSource(&form, QStringLiteral("DataSourceLocal"));
    local->SetDataSet(med);
    auto* edit = new TDBEdit(&form);
    edit->setProperty("dataSource", QStringLiteral("DataModule1.DataSourcePac"));
    edit->setProperty("dataField", QStringLiteral("Nome"));
    auto* lookup = new TDBLookupComboBox(&form);
    lookup->setProperty("dataSource", QStringLiteral("DataModule1.DataSourceEco"));
    lookup->setProperty("dataField", QStringLiteral("executor"));
    lookup->setProperty("listSource", QStringLiteral("DataSourceLocal"));
    lookup->setProperty("keyField", QStringLiteral("codigo"));
    lookup->setProperty("listField", QStringLiteral("nome"));
    auto* grid = new TDBGrid(&form);
    grid->setProperty("dataSource", QStringLiteral("DataSourceLocal"));
    auto* navigator = new TDBNavigator(&form);
    navigator->setProperty("dataSource", QStringLiteral("DataModule1.DataSourceNunca"));

    // `BindDataControls` binds what it can resolve now: the grid and the lookup's list source. The
    // edit's source waits for its module.
    BindDataControls(&form);
    EXPECT_EQ(grid->DataSource(), local);
    EXPECT_EQ(lookup->ListSource(), local);
    EXPECT_EQ(edit->DataSource(), nullptr);

    auto* pacs = new TDataSource(module.get(), QStringLiteral("DataSourcePac"));
    pacs->SetDataSet(pac);
    auto* exams = new TDataSource(module.get(), QStringLiteral("DataSourceEco"));
    exams->SetDataSet(exam);
    // Registering the module completes the pending bindings, and the edit shows the current
    // patient at once.
    ComponentRegistry::instance().Register(module.get());
    EXPECT_EQ(edit->DataSource(), pacs);
    EXPECT_EQ(edit->text(), QStringLiteral("ANA"));
    // ANA's exam has executor 3, which the lookup finds by `codigo` in the doctors' list and shows
    // by name.
    EXPECT_EQ(lookup->Text(), QStringLiteral("DR. LIMA"));
    EXPECT_EQ(navigator->DataSource(), nullptr) << "a name that never appears stays unbound";
}

TEST_F(DBEditTest, ABirthDateKeepsItsCenturyUnderThePortugueseSettings) {
    SetFormatSettings(FormatSettingsOf(QLocale(QStringLiteral("pt_PT"))));
    // The Portuguese short date has a two-digit year, yet the edit shows four digits.
    ASSERT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("dd/MM/yy"));
    // A two-digit year is read as one in the past. Years up to the current one keep this century,
    // and a later one falls a century back: in the last case, 25 gives 1925.
    dnasc->SetTwoDigitYearsInPast(true);
    Exec("UPDATE paciente SET DNASC = '1970-05-01 00:00:00.000' WHERE NOME = 'SILVA'");
    OpenAll();
    pac->Locate(QStringLiteral("NOME"), QStringLiteral("SILVA"), 0);
    TDBEdit* birth = Edit(pacSource, "Dnasc");
    TDBEdit* name = Edit(pacSource, "Nome", 40);
    EXPECT_EQ(birth->text(), QStringLiteral("01/05/1970"));

    const struct {
        const char* typed;
        const char* stored;
        const char* shown;
    } cases[] = {
        {"02/05/1970", "1970-05-02 00:00:00.000", "02/05/1970"},
        {"03/05/70", "1970-05-03 00:00:00.000", "03/05/1970"},
        {"31/12/24", "2024-12-31 00:00:00.000", "31/12/2024"},
        {"02/01/25", "1925-01-02 00:00:00.000", "02/01/1925"}, // tomorrow, a century ago
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Focus(birth);
        birth->selectAll();
        QTest::keyClicks(birth, c.typed);
        Focus(name);
        pac->Post();
        EXPECT_EQ(FileValue("SELECT DNASC FROM paciente WHERE NOME = 'SILVA'"),
                  QString::fromLatin1(c.stored));
        EXPECT_EQ(birth->text(), QString::fromLatin1(c.shown));
    }
}

} // namespace
