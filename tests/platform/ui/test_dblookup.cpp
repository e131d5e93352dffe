/*
 * Tests TDBLookupComboBox, a control that shows, for the key held in an exam field, the matching
 * name from a separate list table. SetUp opens every table and builds two lookups over the exams'
 * source: one maps Executor to the doctors and one maps ModoD to the exam types. SetUp also
 * records each close-up of the type lookup. Each test moves the exam or list table, or uses the
 * control's drop-down, keys and mouse, then compares the shown text, the list table's row, the
 * stored key and the close-ups. The types list in row order Ecocardiograma, Doppler and Eco fetal,
 * with keys 1, 2 and 3, and ANA's exam of weight 999 holds key 3.
 */
#include "DataControlsFixture.h"

#include <QListView>
#include <functional>

namespace {

class DBLookupTest : public DataControlsTest {
protected:
    void SetUp() override {
        DataControlsTest::SetUp();
        OpenAll();
        // With AutoEdit off, a choice made in browse mode cannot start an edit, so tests call
        // exam->Edit() before they expect a key to be stored.
        examSource->AutoEdit = false; // like the exams' source: edits come from a navigator
        doctor = Lookup(10, "Executor", medSource, "CODIGO", "NOME");
        type = Lookup(40, "ModoD", tipoSource, "Id", "Tipo");
        // Only the type lookup records close-ups; the sender is kept so tests can check that the
        // event came from it and how many times.
        type->OnCloseUp = [this](QObject* sender) { closeUps.push_back(sender); };
    }

    // Binds the lookup's data field in the exams' source to the key field of the list source and
    // shows the list field, so the text is the name on the list row whose key equals the exam's
    // value.
    TDBLookupComboBox* Lookup(int top, const char* field, TDataSource* list, const char* key,
                              const char* shown) {
        auto* lookup = Add<TDBLookupComboBox>(QRect(10, top, 265, 22));
        lookup->SetDataSource(examSource);
        lookup->SetDataField(QString::fromLatin1(field));
        lookup->SetListSource(list);
        lookup->SetKeyField(QString::fromLatin1(key));
        lookup->SetListField(QString::fromLatin1(shown));
        return lookup;
    }

    // The patient is located first because the exams follow the current patient; only the exam
    // Locate is asserted, so a missing patient shows up as a failed exam search.
    void GoToExam(const char* patient, int weight) {
        pac->Locate(QStringLiteral("NOME"), QString::fromUtf8(patient), 0);
        ASSERT_TRUE(exam->Locate(QStringLiteral("Peso"), weight, 0));
    }

    // Reads the list table's current row rather than the control, showing where the lookup left
    // the types table even when the control shows nothing.
    QString TypeRow() const { return tipoTipo->AsString(); }

    TDBLookupComboBox* doctor = nullptr;
    TDBLookupComboBox* type = nullptr;
    std::vector<QObject*> closeUps;
};

// Steps run in order, each on the state the previous one left. A key with no active match blanks
// the text but leaves the list table on its last row: on SILVA's 4100 exam the doctor shows ""
// while the table stays on DR. COSTA. After a cleared doctor and the unknown type 99 the tables
// stay on DR. LIMA and Ecocardiograma. Cancel brings back the 4100 exam's own keys, so both texts
// stay blank.
TEST_F(DBLookupTest, ANewKeyLocatesTheListTableAndAnUnknownOneLeavesIt) {
    const struct {
        const char* step;
        std::function<void()> act;
        const char *doctorText, *doctorRow, *typeText, *typeRow;
    } steps[] = {
        {"opened on ANA's exam", [] {}, "DR. LIMA", "DR. LIMA", "Eco fetal", "Eco fetal"},
        {"another exam", [&] { GoToExam("SILVA", 3500); }, "DR. COSTA", "DR. COSTA", "Doppler",
         "Doppler"},
        {"an inactive doctor and no type", [&] { GoToExam("SILVA", 4100); }, "", "DR. COSTA", "",
         "Doppler"},
        {"values stored",
         [&] {
             exam->Edit();
             executor->SetAsInteger(3);
             modoD->SetAsString(QStringLiteral("1"));
         },
         "DR. LIMA", "DR. LIMA", "Ecocardiograma", "Ecocardiograma"},
        {"cleared and unknown",
         [&] {
             executor->Clear();
             modoD->SetAsString(QStringLiteral("99"));
         },
         "", "DR. LIMA", "", "Ecocardiograma"},
        {"cancelled", [&] { exam->Cancel(); }, "", "DR. LIMA", "", "Ecocardiograma"},
    };
    // SCOPED_TRACE adds the step's name to every failure inside the loop.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(doctor->Text(), QString::fromUtf8(s.doctorText));
        EXPECT_EQ(medNome->AsString(), QString::fromUtf8(s.doctorRow));
        EXPECT_EQ(type->Text(), QString::fromUtf8(s.typeText));
        EXPECT_EQ(TypeRow(), QString::fromUtf8(s.typeRow));
    }
    // Dropping down lists only active doctors, two rows here, DR. COSTA before DR. LIMA; the
    // inactive doctor of SILVA's 4100 exam is absent.
    doctor->DropDown();
    QAbstractItemModel* doctors = doctor->PopupList()->model();
    ASSERT_EQ(doctors->rowCount(), 2) << "an inactive doctor is not listed";
    EXPECT_EQ(doctors->index(0, 0).data().toString(), QStringLiteral("DR. COSTA"));
    EXPECT_EQ(doctors->index(1, 0).data().toString(), QStringLiteral("DR. LIMA"));
}

// The list table's rows change under the list (another control deletes or
// renames one): the list shows what the table now holds, and the list table
// stays where that control left it.
TEST_F(DBLookupTest, AListRowDeletedOrRenamedElsewhereShowsWhatTheTableNowHolds) {
    ASSERT_EQ(type->Text(), QStringLiteral("Eco fetal"));
    // shownId is the key of the row the lookup shows, read from the list table, which stands on
    // that row after opening.
    const QVariant shownId = tipoId->Value();
    // Another row renamed and deleted: the shown name stays.
    tipo->First();
    // Row 0 must differ from the shown row so that renaming and deleting it tests a row other than
    // the one shown.
    ASSERT_NE(tipoId->Value(), shownId);
    tipo->Edit();
    tipoTipo->SetAsString(QStringLiteral("Outro"));
    tipo->Post();
    tipo->Delete();
    EXPECT_EQ(type->Text(), QStringLiteral("Eco fetal"));
    // The shown row renamed while the table stands elsewhere, then deleted.
    const QString elsewhere = TypeRow();
    ASSERT_EQ(shownId.toInt(), 3);
    // The row is changed through SQL, not through tipo, so the data set learns of it only on
    // Refresh.
    Exec("UPDATE tipo SET Tipo = 'Eco fetal 2' WHERE Id = 3"); // by another program
    tipo->Refresh();
    EXPECT_EQ(type->Text(), QStringLiteral("Eco fetal 2"));
    // Refresh updates the shown name but does not move the list table back to the shown row.
    EXPECT_EQ(TypeRow(), elsewhere);
    ASSERT_TRUE(tipo->Locate(QStringLiteral("Id"), shownId, 0));
    // Deleting the shown row blanks the text, while the list table stays where the delete left it.
    tipo->Delete();
    const QString after = TypeRow();
    EXPECT_EQ(type->Text(), QString());
    EXPECT_EQ(TypeRow(), after);
    EXPECT_EQ(modoD->Value(), shownId.toString()); // the exam keeps its key
}

// Each case first moves the list table to row 1, so the drop-down must move it itself: to row 2
// for the key of Eco fetal, or to row 0 when the key is empty or matches no row, as 99 does.
TEST_F(DBLookupTest, DroppingDownLocatesTheKeyOrTheFirstRow) {
    const struct {
        const char* name;
        std::function<void()> act;
        int row;
    } cases[] = {
        {"a known type", [&] { GoToExam("ANA", 999); }, 2},
        {"no type", [&] { GoToExam("SILVA", 4100); }, 0},
        {"an unknown type",
         [&] {
             exam->Edit();
             modoD->SetAsString(QStringLiteral("99"));
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        tipo->MoveTo(1);
        type->DropDown();
        EXPECT_TRUE(type->ListVisible());
        EXPECT_EQ(type->HighlightedRow(), c.row);
        EXPECT_EQ(tipo->CurrentIndex(), c.row);
        // CloseUp(false) closes without storing the highlight; each call still raises OnCloseUp,
        // which gives the three close-ups counted below.
        type->CloseUp(false);
        // Cancel undoes the third case's edit and does nothing in browse mode.
        exam->Cancel();
    }
    EXPECT_EQ(closeUps.size(), 3u);
}

// Runs the same two passes for each way of making the list table locate a row: dropping down, or
// moving to an exam whose key points elsewhere. In each pass the types table is put in edit on Eco
// fetal. Left unchanged, the edit is dropped on locating; after a rename it is posted, as the SQL
// read of row 3 confirms. The last pass renames through "another exam's key", so ANA's exam ends
// up showing that name.
TEST_F(DBLookupTest, LocatingStoresAChangedListRowAndDropsAnUnchangedOne) {
    const struct {
        const char* name;
        std::function<void()> locate;
    } ways[] = {
        {"drop-down", [&] { type->DropDown(); }},
        {"another exam's key", [&] { GoToExam("SILVA", 3500); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // ANA's 999 exam puts the list table on Eco fetal, key 3, the row renamed below and read
        // back by SQL.
        GoToExam("ANA", 999);
        type->CloseUp(false);
        tipo->Edit();
        way.locate();
        EXPECT_EQ(tipo->State(), TDataSetState::dsBrowse) << "an unchanged edit is dropped";
        type->CloseUp(false);

        GoToExam("ANA", 999);
        tipo->Edit();
        tipoTipo->SetAsString(QStringLiteral("Fetal (%1)").arg(QString::fromLatin1(way.name)));
        way.locate();
        EXPECT_EQ(tipo->State(), TDataSetState::dsBrowse);
        EXPECT_EQ(FileValue("SELECT Tipo FROM tipo WHERE Id = 3"),
                  QStringLiteral("Fetal (%1)").arg(QString::fromLatin1(way.name)));
        type->CloseUp(false);
    }
    GoToExam("ANA", 999);
    EXPECT_EQ(type->Text(), QStringLiteral("Fetal (another exam's key)"))
        << "a renamed row shows its new name";
}

// While the list is open, the types table follows the highlight whatever moves it. Typed letters
// search names case-insensitively and accumulate: "d" finds Doppler, "dox" matches no name so
// Doppler stays, and Backspace empties the search so "eco f" starts afresh and finds Eco fetal.
TEST_F(DBLookupTest, TheOpenListMovesTheListTableAlongItsHighlight) {
    type->DropDown();
    QListView* list = type->PopupList();
    const struct {
        const char* name;
        std::function<void()> act;
        const char* row;
    } steps[] = {
        {"highlight from code", [&] { type->HighlightRow(0); }, "Ecocardiograma"},
        {"arrow down", [&] { QTest::keyClick(list, Qt::Key_Down); }, "Doppler"},
        {"end", [&] { QTest::keyClick(list, Qt::Key_End); }, "Eco fetal"},
        {"typed letter", [&] { QTest::keyClicks(list, "d"); }, "Doppler"},
        {"typed letters go on", [&] { QTest::keyClicks(list, "ox"); }, "Doppler"},
        {"backspace starts over",
         [&] {
             QTest::keyClick(list, Qt::Key_Backspace);
             QTest::keyClicks(list, "eco f");
         },
         "Eco fetal"},
        {"pointer",
         [&] {
             QTest::mousePress(list->viewport(), Qt::LeftButton, {},
                               list->visualRect(list->model()->index(0, 0)).center());
         },
         "Ecocardiograma"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_TRUE(type->ListVisible());
        EXPECT_EQ(TypeRow(), QString::fromUtf8(s.row));
        EXPECT_EQ(type->HighlightedRow(), tipo->CurrentIndex());
    }
    EXPECT_EQ(modoD->AsString(), QStringLiteral("3")) << "nothing stored while open";
}

TEST_F(DBLookupTest, ClosingStoresAChoiceOnlyInEditModeAndAlwaysRunsTheCloseUpEvent) {
    // row(r) gives the centre of list row r for mouse clicks.
    const auto row = [&](int r) {
        return type->PopupList()->visualRect(type->PopupList()->model()->index(r, 0)).center();
    };
    // Each case highlights Doppler, row 1, then closes the list one way. Only Enter and a click on
    // a row in edit mode store a key (2 or 1). Enter in browse mode, Escape, a second click,
    // closing the window and Tab store nothing. Yet every case leaves the list table on Doppler
    // and raises OnCloseUp exactly once.
    const struct {
        const char* name;
        bool editing;
        std::function<void()> close;
        const char* stored;
        const char* text;
        const char* listRow;
    } cases[] = {
        {"Enter", true, [&] { QTest::keyClick(type->PopupList(), Qt::Key_Return); }, "2", "Doppler",
         "Doppler"},
        {"a click on a row", true,
         [&] { QTest::mouseClick(type->PopupList()->viewport(), Qt::LeftButton, {}, row(0)); }, "1",
         "Ecocardiograma", "Ecocardiograma"},
        {"Enter in browse mode", false, [&] { QTest::keyClick(type->PopupList(), Qt::Key_Return); },
         "3", "Eco fetal", "Doppler"},
        {"Escape", true, [&] { QTest::keyClick(type->PopupList(), Qt::Key_Escape); }, "3",
         "Eco fetal", "Doppler"},
        {"a second click on the box", true, [&] { QTest::mouseClick(type, Qt::LeftButton); }, "3",
         "Eco fetal", "Doppler"},
        {"a click elsewhere", true, [&] { type->PopupList()->window()->close(); }, "3", "Eco fetal",
         "Doppler"},
        {"Tab", true, [&] { QTest::keyClick(type->PopupList(), Qt::Key_Tab); }, "3", "Eco fetal",
         "Doppler"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closeUps.clear();
        if (c.editing)
            exam->Edit();
        type->DropDown();
        type->HighlightRow(1);
        c.close();
        EXPECT_FALSE(type->ListVisible());
        EXPECT_EQ(closeUps, (std::vector<QObject*>{type}));
        EXPECT_EQ(modoD->AsString(), QString::fromLatin1(c.stored));
        EXPECT_EQ(type->Text(), QString::fromUtf8(c.text));
        EXPECT_EQ(TypeRow(), QString::fromUtf8(c.listRow))
            << "the list table stays where the list left it";
        // Cancel restores key 3. Where a key was stored, the key changes back and the list table
        // moves to Eco fetal; where none was stored, the key never changed and the table stays on
        // Doppler.
        exam->Cancel();
        const bool keyChanged = QString::fromLatin1(c.stored) != QStringLiteral("3");
        EXPECT_EQ(TypeRow(),
                  keyChanged ? QStringLiteral("Eco fetal") : QString::fromUtf8(c.listRow))
            << "the list table stays until the key changes";
        // Moving to another exam and back changes the key twice, which brings the table back to
        // Eco fetal before the next case.
        GoToExam("SILVA", 4100);
        GoToExam("ANA", 999);
        EXPECT_EQ(TypeRow(), QStringLiteral("Eco fetal"));
    }
}

// Each way opens the list with row 2 highlighted, the row of ANA's key 3, Eco fetal.
TEST_F(DBLookupTest, MouseAndKeysDropTheListDown) {
    const struct {
        const char* name;
        std::function<void()> open;
    } ways[] = {
        {"click", [&] { QTest::mouseClick(type, Qt::LeftButton); }},
        {"Alt+Down", [&] { QTest::keyClick(type, Qt::Key_Down, Qt::AltModifier); }},
        {"F4", [&] { QTest::keyClick(type, Qt::Key_F4); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        Focus(type);
        way.open();
        EXPECT_TRUE(type->ListVisible());
        EXPECT_EQ(type->HighlightedRow(), 2);
        type->CloseUp(false);
    }
}

TEST_F(DBLookupTest, ArrowsAndLettersWithTheListClosedChooseWithoutCloseUp) {
    const TDateTime start = Now();
    // at(s) sets the environment's clock s seconds after start; the division by 86400 turns
    // seconds into the days that TDateTime adds.
    const auto at = [&](double seconds) { env.SetNow(start + seconds / 86400.0); };
    exam->Edit();
    Focus(type);
    // With the list closed in edit mode, Up and Down store the previous or next key at once: from
    // 3, Up gives 2 then 1, and Up on the first row keeps 1. Down from an empty or unknown key
    // stores the first row's key, 1. Letters typed 2 seconds after the last key extend the search,
    // while after 2.5 seconds they start over. A letter that no name continues ("dox") is dropped,
    // and Backspace and Escape empty the search.
    const struct {
        const char* step;
        std::function<void()> act;
        const char* stored;
        const char* search;
    } steps[] = {
        {"up", [&] { QTest::keyClick(type, Qt::Key_Up); }, "2", ""},
        {"up again", [&] { QTest::keyClick(type, Qt::Key_Up); }, "1", ""},
        {"up at the first row", [&] { QTest::keyClick(type, Qt::Key_Up); }, "1", ""},
        {"down", [&] { QTest::keyClick(type, Qt::Key_Down); }, "2", ""},
        {"down from no value",
         [&] {
             modoD->Clear();
             QTest::keyClick(type, Qt::Key_Down);
         },
         "1", ""},
        {"down from an unknown value",
         [&] {
             modoD->SetAsString(QStringLiteral("99"));
             QTest::keyClick(type, Qt::Key_Down);
         },
         "1", ""},
        {"a letter",
         [&] {
             at(10);
             QTest::keyClicks(type, "d");
         },
         "2", "d"},
        {"two seconds later, the letters go on",
         [&] {
             at(12);
             QTest::keyClicks(type, "o");
         },
         "2", "do"},
        {"a letter that no name continues",
         [&] {
             at(13);
             QTest::keyClicks(type, "x");
         },
         "2", "do"},
        {"a longer pause starts over",
         [&] {
             at(15.5);
             QTest::keyClicks(type, "e");
         },
         "1", "e"},
        {"more letters",
         [&] {
             at(16);
             QTest::keyClicks(type, "co f");
         },
         "3", "eco f"},
        {"backspace starts over",
         [&] {
             QTest::keyClick(type, Qt::Key_Backspace);
             QTest::keyClicks(type, "D");
         },
         "2", "D"},
        {"escape starts over",
         [&] {
             QTest::keyClick(type, Qt::Key_Escape);
             QTest::keyClicks(type, "e");
         },
         "1", "e"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(modoD->AsString(), QString::fromLatin1(s.stored));
        // The list table moves with each choice, so its key and name match the stored key and the
        // shown text.
        EXPECT_EQ(tipoId->AsString(), QString::fromLatin1(s.stored));
        EXPECT_EQ(type->Text(), tipoTipo->AsString());
        EXPECT_EQ(type->SearchText(), QString::fromLatin1(s.search));
    }
    // None of these steps raises OnCloseUp, and the list never opens.
    EXPECT_TRUE(closeUps.empty());
    EXPECT_FALSE(type->ListVisible());

    exam->Cancel(); // browse mode: the list table moves, nothing is stored
    // In browse mode, Down on the last row leaves the table on row 2, and Up moves the table to
    // Doppler without storing a key.
    QTest::keyClick(type, Qt::Key_Down);
    EXPECT_EQ(modoD->AsString(), QStringLiteral("3"));
    EXPECT_EQ(type->Text(), QStringLiteral("Eco fetal"));
    EXPECT_EQ(tipo->CurrentIndex(), 2) << "the last row has no row after it";
    QTest::keyClick(type, Qt::Key_Up);
    EXPECT_EQ(TypeRow(), QStringLiteral("Doppler"));
    EXPECT_EQ(modoD->AsString(), QStringLiteral("3"));
}

} // namespace
