/*
 * Tests TDBGrid, the data-aware table view, on top of the DataControlsTest fixture. A row-counting
 * in-memory dataset and SQL-backed TQuery and TTable check that the grid reads only what it shows
 * and that its current row and the dataset's cursor follow each other. The fixture's patient, exam
 * and tipo sources check column building, cell editing, inserting, deleting and events. Every test
 * builds its grid through the Grid helper, and several run a table of cases in a loop under
 * SCOPED_TRACE, so a failure names its case.
 */
#include "DataControlsFixture.h"

#include "platform/data/Query.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <functional>
#include <set>

namespace {

// Rows made up on demand; counts which rows were read.
class CountingDataSet : public TDataSet {
public:
    // The two fields are created against this dataset in the same order as the two values
    // CursorRow returns, so value 0 is Id and value 1 is Nome.
    explicit CountingDataSet(int rows)
        : TDataSet(nullptr, QStringLiteral("Contagem")), rows_(rows) {
        new TIntegerField(this, QStringLiteral("ContagemId"), QStringLiteral("Id"));
        new TStringField(this, QStringLiteral("ContagemNome"), QStringLiteral("Nome"), 20);
    }
    // Being read-only is why the navigation test expects Down on the last row to stay there
    // instead of appending a row.
    bool ReadOnly() const override { return true; }

    // Indexes that CursorRow was asked for. As a set, rereading a row does not grow it, so its
    // size bounds how many distinct rows the grid pulled.
    std::set<int> read;

protected:
    // Rows are computed from their index, so opening and closing have nothing to do.
    void OpenCursor() override {}
    void CloseCursor() override {}
    // The count is fixed and reported as fully fetched, so the grid knows all 20000 rows at once
    // without reading any of them.
    int CursorRowCount() override { return rows_; }
    bool CursorHasRow(int index) override { return index >= 0 && index < rows_; }
    int CursorFetchedCount() const override { return rows_; }
    bool CursorAllFetched() const override { return true; }
    // Row i is built as {i, "Linha i"}; for example, 15000 gives (15000, "Linha 15000"), and 15000
    // is recorded in read.
    Record CursorRow(int index) override {
        read.insert(index);
        return Record{QVariant(index), QVariant(QStringLiteral("Linha %1").arg(index))};
    }
    // Writes are refused through DatabaseError, in line with ReadOnly.
    int CursorPost(const Record&, bool, int) override {
        DatabaseError(QStringLiteral("read-only"));
    }
    int CursorDelete(int) override { DatabaseError(QStringLiteral("read-only")); }
    // Refreshing keeps the row at the same index.
    int CursorRefresh(int index) override { return index; }

private:
    int rows_;
};

class DBGridTest : public DataControlsTest {
protected:
    // Places a 400x220 grid at (10,10). Options and columns are set before the data source is
    // attached. An empty columns vector leaves the grid to take its columns from the dataset's
    // visible fields.
    TDBGrid* Grid(TDataSource* source, TDBGridOptions options, std::vector<TColumn> columns = {}) {
        auto* grid = Add<TDBGrid>(QRect(10, 10, 400, 220));
        grid->SetOptions(options);
        grid->SetColumns(std::move(columns));
        grid->SetDataSource(source);
        return grid;
    }
    // Reads header data for a column in the given role; the default is the title text.
    static QString Title(TDBGrid* grid, int column, int role = Qt::DisplayRole) {
        return grid->model()->headerData(column, Qt::Horizontal, role).toString();
    }
    static QString Cell(TDBGrid* grid, int row, int column) {
        return grid->model()->index(row, column).data().toString();
    }
    // An empty title or a zero width lets the grid supply its own. In the exams case, "PESO" gets
    // its title from the field's display label and "Nota" gets a width derived from digits.
    static TColumn Column(const char* field, const char* title = "", int width = 0) {
        TColumn column;
        column.FieldName = QString::fromUtf8(field);
        column.Title = QString::fromUtf8(title);
        column.Width = width;
        return column;
    }
    // The centre of a cell's visual rectangle in viewport coordinates, used as a click point. It
    // lands on the cell only while the row is scrolled into view.
    static QPoint CellCentre(TDBGrid* grid, int row, int column = 0) {
        return grid->visualRect(grid->model()->index(row, column)).center();
    }

    // Without dgTitles or dgIndicator, the test expects both headers hidden. dgRowSelect gives
    // whole-row selection, and with no dgEditing there are no edit triggers.
    const TDBGridOptions pickerOptions = {dgColumnResize,        dgColLines,    dgTabs, dgRowSelect,
                                          dgAlwaysShowSelection, dgCancelOnExit};
};

TEST_F(DBGridTest, ALargeTableIsReadOnlyWhereShownAndTheRowFollowsBothWays) {
    CountingDataSet rows(20000);
    TDataSource source;
    source.SetDataSet(&rows);
    rows.Open();
    TDBGrid* grid = Grid(&source, {dgTitles, dgIndicator, dgRowSelect, dgAlwaysShowSelection});
    // grab renders the grid, which makes the view ask the model for the visible cells. The 40-row
    // bound shows that only about a screenful of the 20000 rows was read.
    grid->grab();
    EXPECT_LT(rows.read.size(), 40u);

    // Moving the dataset moves the view's current index and scrolls that row into the viewport.
    rows.MoveTo(15000);
    EXPECT_EQ(grid->currentIndex().row(), 15000);
    EXPECT_TRUE(grid->viewport()->rect().contains(CellCentre(grid, 15000)));
    grid->grab();
    EXPECT_EQ(Cell(grid, 15000, 1), QStringLiteral("Linha 15000"));

    // A click on row 15003 moves the dataset there and gives the grid focus.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, 15003, 1));
    EXPECT_EQ(rows.CurrentIndex(), 15003);
    EXPECT_TRUE(grid->hasFocus());

    // The number of whole rows the viewport holds. For example, a 200-pixel viewport with 20-pixel
    // rows gives 10, so PageDown from 15003 expects 15013.
    const int page = grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize();
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;
    } keys[] = {
        {"down", Qt::Key_Down, {}, 15004},
        {"up", Qt::Key_Up, {}, 15003},
        {"right with whole rows", Qt::Key_Right, {}, 15004},
        {"left with whole rows", Qt::Key_Left, {}, 15003},
        {"page down", Qt::Key_PageDown, {}, 15003 + page},
        {"page up", Qt::Key_PageUp, {}, 15003},
        {"end", Qt::Key_End, {}, 19999},
        {"down on the last row of a read-only set", Qt::Key_Down, {}, 19999},
        {"home", Qt::Key_Home, Qt::ControlModifier, 0},
        {"up on the first row", Qt::Key_Up, {}, 0},
    };
    // The keys apply in sequence, so each expected row starts from the previous one. The dataset,
    // the view's index and CurrentRow must all agree after every key.
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        QTest::keyClick(grid, k.key, k.modifiers);
        EXPECT_EQ(rows.CurrentIndex(), k.row);
        EXPECT_EQ(grid->currentIndex().row(), k.row);
        EXPECT_EQ(grid->CurrentRow(), k.row);
    }
    grid->grab();
    // After End, Ctrl+Home and the rest, fewer than 200 rows have been read, so jumping across the
    // table does not read the rows in between.
    EXPECT_LT(rows.read.size(), 200u);
}

TEST_F(DBGridTest, AQueryIsFetchedAsFarAsTheViewShows) {
    // A recursive CTE fills n from 1 to 20000 with matching text, so row r holds n = r + 1.
    Exec(R"(CREATE TABLE grande (n INTEGER, txt VARCHAR(20));
            WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 20000)
            INSERT INTO grande SELECT i, 'linha ' || i FROM c;)");
    TQuery query(nullptr, QStringLiteral("Query1"));
    query.DatabaseName = QStringLiteral("DB");
    query.SetSQL(QStringLiteral("select n, txt from grande order by n"));
    TDataSource source;
    source.SetDataSet(&query);
    query.Open();
    TDBGrid* grid = Grid(&source, {dgTitles, dgRowSelect});
    // Lets queued work run before the first paint.
    QApplication::processEvents();
    grid->grab();
    // More than 10 rows are visible, yet fewer than 500 have been fetched. Fetching stops near
    // what the view needs.
    EXPECT_GT(grid->model()->rowCount(), 10);
    EXPECT_LT(query.FetchedRowCount(), 500);
    // With no stored columns, the titles are the query's field names.
    EXPECT_EQ(Title(grid, 0), QStringLiteral("n"));
    EXPECT_EQ(Title(grid, 1), QStringLiteral("txt"));

    // Last forces the whole result in: the model reaches 20000 rows, and row 19999 holds n =
    // 20000, shown as "linha 20000".
    query.Last();
    EXPECT_EQ(grid->model()->rowCount(), 20000);
    EXPECT_EQ(grid->currentIndex().row(), 19999);
    EXPECT_EQ(Cell(grid, 19999, 1), QStringLiteral("linha 20000"));
    // Clicking row 19995 moves the query's cursor to that index.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, 19995));
    EXPECT_EQ(query.CurrentIndex(), 19995);
}

TEST_F(DBGridTest, ATableShowsAtOnceAndScrollsOverKeysReadAfterwards) {
    Exec(R"(CREATE TABLE grande (n INTEGER, txt VARCHAR(20));
            CREATE INDEX grande_n ON grande (n);
            WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 20000)
            INSERT INTO grande SELECT i, 'linha ' || i FROM c;)");
    TTable table(nullptr, QStringLiteral("TableGrande"));
    table.DatabaseName = QStringLiteral("DB");
    table.TableName = QStringLiteral("grande.db");
    table.IndexName = QStringLiteral("grande_n");
    TDataSource source;
    source.SetDataSet(&table);
    table.Open();
    // The table is open with keys still unread, yet the first row shows on the first paint.
    EXPECT_FALSE(table.AllRowsFetched());
    TDBGrid* grid = Grid(&source, {dgTitles, dgRowSelect});
    grid->grab();
    EXPECT_EQ(Cell(grid, 0, 1), QStringLiteral("linha 1"));

    // The rest of the keys is read while the event loop runs; the grid then
    // scrolls down to them without the table moving.
    for (int turn = 0; turn < 100 && !table.AllRowsFetched(); ++turn)
        QApplication::processEvents();
    // The 100-turn cap stops the loop from spinning forever; the assert then fails if reading
    // never finished.
    ASSERT_TRUE(table.AllRowsFetched());
    // Each pass pushes the scroll bar to its current maximum and lets the model grow. The loop
    // stops at 20000 rows or after 1000 turns.
    for (int turn = 0; turn < 1000 && grid->model()->rowCount() < 20000; ++turn) {
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        QApplication::processEvents();
    }
    EXPECT_EQ(grid->model()->rowCount(), 20000);
    grid->grab();
    EXPECT_EQ(Cell(grid, 19999, 1), QStringLiteral("linha 20000"));
    // RecNo is still 1: scrolling the view moved neither the table's cursor nor its current
    // record.
    EXPECT_EQ(table.RecNo(), 1);
}

TEST_F(DBGridTest, ColumnsComeFromVisibleFieldsOrFromStoredColumns) {
    OpenAll();
    // Hiding nf leaves two visible fields, so two columns.
    nf->SetVisible(false);
    nome->SetDisplayWidth(60);
    TDBGrid* patients = Grid(pacSource, pickerOptions);
    // Width of one digit in the grid's font. The expected widths are display width times a digit
    // plus 4 pixels: 60 gives 60*digit+4, and the date column gives 18*digit+4.
    const int digit = patients->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    ASSERT_EQ(patients->model()->columnCount(), 2);
    EXPECT_EQ(Title(patients, 0), QStringLiteral("NOME"));
    EXPECT_EQ(patients->columnWidth(0), 60 * digit + 4);
    EXPECT_EQ(patients->columnWidth(1), 18 * digit + 4);
    EXPECT_EQ(Cell(patients, 0, 1), QStringLiteral("29-02-2020 08:15:00"));
    EXPECT_FALSE(patients->horizontalHeader()->isVisible());
    EXPECT_FALSE(patients->verticalHeader()->isVisible());
    EXPECT_EQ(patients->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(patients->editTriggers(), QAbstractItemView::NoEditTriggers);

    // With an empty column title, this label becomes the title of the PESO column.
    peso->SetDisplayLabel(QStringLiteral("Peso (g)"));
    QFont small = patients->font();
    small.setPointSize(6);
    QFont bold = patients->font();
    bold.setBold(true);
    TColumn date = Column("dataexame", "dt. exame", 49);
    date.Color = Qt::yellow;
    date.TitleColor = Qt::lightGray;
    TColumn weight = Column("PESO", "", 183);
    weight.Color = QColor(230, 230, 230);
    weight.TitleAlignment = Qt::AlignHCenter;
    weight.TitleFont = bold;
    TColumn note = Column("Nota", "nota");
    note.Font = small;
    // "Nada" names no field in the exam set. The test still expects a column with the stored title
    // and width, and an empty cell.
    TColumn missing = Column("Nada", "nada", 50);
    TDBGrid* exams =
        Grid(examSource, TDBGridOptions{dgTitles, dgRowSelect}, {date, weight, note, missing});
    ASSERT_EQ(exams->model()->columnCount(), 4);
    // A QVariant() entry means the model returns nothing for that role, so the view falls back to
    // its defaults.
    const struct {
        const char* title;
        int width;
        Qt::Alignment titleAlignment;
        QVariant titleColor, titleFont;
        const char* cell;
        Qt::Alignment cellAlignment;
        QVariant cellColor, cellFont;
    } expected[] = {
        {"dt. exame", 49, Qt::AlignLeft, QBrush(Qt::lightGray), QVariant(), "11-11-2024",
         Qt::AlignLeft, QBrush(Qt::yellow), QVariant()},
        {"Peso (g)", 183, Qt::AlignHCenter, QVariant(), bold, "999", Qt::AlignRight,
         QBrush(QColor(230, 230, 230)), QVariant()},
        {"nota", 10 * digit + 4, Qt::AlignLeft, QVariant(), QVariant(), "", Qt::AlignLeft,
         QVariant(), small},
        {"nada", 50, Qt::AlignLeft, QVariant(), QVariant(), "", Qt::AlignLeft, QVariant(),
         QVariant()},
    };
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        const auto& e = expected[c];
        const QModelIndex cell = exams->model()->index(0, c);
        EXPECT_EQ(Title(exams, c), QString::fromUtf8(e.title));
        EXPECT_EQ(exams->columnWidth(c), e.width);
        // Only the horizontal bits are compared; any vertical alignment the model adds is masked
        // off.
        EXPECT_EQ(exams->model()
                          ->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole)
                          .value<Qt::Alignment>() &
                      Qt::AlignHorizontal_Mask,
                  e.titleAlignment);
        EXPECT_EQ(exams->model()->headerData(c, Qt::Horizontal, Qt::BackgroundRole), e.titleColor);
        EXPECT_EQ(exams->model()->headerData(c, Qt::Horizontal, Qt::FontRole), e.titleFont);
        EXPECT_EQ(cell.data().toString(), QString::fromUtf8(e.cell));
        EXPECT_EQ(cell.data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                      Qt::AlignHorizontal_Mask,
                  e.cellAlignment);
        EXPECT_EQ(cell.data(Qt::BackgroundRole), e.cellColor);
        EXPECT_EQ(cell.data(Qt::FontRole), e.cellFont);
    }
    EXPECT_TRUE(exams->horizontalHeader()->isVisible());

    // Asked to, a title that its stored width cuts widens its column; the
    // others keep their widths.
    const QHeaderView* titles = exams->horizontalHeader();
    // Precondition: the stored width of 49 must cut the "dt. exame" title, or the next checks
    // would prove nothing.
    ASSERT_LT(titles->sectionSize(0), titles->sectionSizeHint(0));
    // Only column 0 widens on screen. Column 1 keeps 183, and the stored TColumn width stays 49.
    exams->SetTitlesShowWhole(true);
    EXPECT_EQ(titles->sectionSize(0), titles->sectionSizeHint(0));
    EXPECT_EQ(exams->columnWidth(1), 183);
    EXPECT_EQ(exams->Columns()[0].Width, 49);
}

TEST_F(DBGridTest, EditingTypingInsertingAndLeaving) {
    OpenAll();
    TDBGrid* grid = Grid(tipoSource, TDBGridOptions::Defaults(), {Column("Tipo")});
    TDBEdit* elsewhere = Add<TDBEdit>(QRect(10, 300, 100, 22));
    // The first character goes to the grid, which opens the cell editor and moves focus to it. The
    // rest goes to that editor. If no editor opened, the rest is not typed at all.
    const auto typeInCell = [&](const char* text) {
        QTest::keyClicks(grid, QString::fromUtf8(text).left(1));
        if (QWidget* editor = QApplication::focusWidget(); editor != grid)
            QTest::keyClicks(editor, QString::fromUtf8(text).mid(1));
    };
    // The cell editor commits Enter through a queued call.
    const auto enter = [] {
        // Sends Return to whatever has focus, usually the cell editor. processEvents then delivers
        // the queued commit.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    };
    Focus(grid);
    // 177 is checked after every step to show that rows appearing and going do not reset column
    // widths.
    grid->setColumnWidth(0, 177);
    // The steps run in order on one grid, so each step starts from the state the previous one
    // left. For example, Insert at row 1 makes 4 rows with a blank row 1, and Escape returns to 3
    // rows with "Doppler" current.
    const struct {
        const char* step;
        std::function<void()> act;
        TDataSetState state;
        int rows, current;
        const char* currentText;
    } steps[] = {
        {"typing starts an edit", [&] { typeInCell("Eco 2D"); }, TDataSetState::dsEdit, 3, 0,
         "Ecocardiograma"},
        {"Enter writes the cell", enter, TDataSetState::dsEdit, 3, 0, "Eco 2D"},
        {"moving down stores the row", [&] { QTest::keyClick(grid, Qt::Key_Down); },
         TDataSetState::dsBrowse, 3, 1, "Doppler"},
        {"Insert adds a row above", [&] { QTest::keyClick(grid, Qt::Key_Insert); },
         TDataSetState::dsInsert, 4, 1, ""},
        {"Escape drops it", [&] { QTest::keyClick(grid, Qt::Key_Escape); }, TDataSetState::dsBrowse,
         3, 1, "Doppler"},
        {"down from the last row appends",
         [&] {
             // Ctrl+End goes to the last row, index 2, and Down from there appends a new row 3.
             QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
             QTest::keyClick(grid, Qt::Key_Down);
         },
         TDataSetState::dsInsert, 4, 3, ""},
        {"down again on the untouched new row", [&] { QTest::keyClick(grid, Qt::Key_Down); },
         TDataSetState::dsInsert, 4, 3, ""},
        {"leaving the grid drops the untouched row", [&] { Focus(elsewhere); },
         TDataSetState::dsBrowse, 3, 2, "Eco fetal"},
        {"a typed new row is stored by a click elsewhere in the grid",
         [&] {
             // Down from row 2 appends again, Enter commits "Cardio" into the cell, and clicking
             // row 0 posts the new row. The test expects 4 rows and "Cardio" stored under Id 4.
             Focus(grid);
             QTest::keyClick(grid, Qt::Key_Down);
             typeInCell("Cardio");
             enter();
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, 0));
         },
         TDataSetState::dsBrowse, 4, 0, "Eco 2D"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(tipo->State(), s.state);
        EXPECT_EQ(grid->model()->rowCount(), s.rows);
        EXPECT_EQ(grid->CurrentRow(), s.current);
        EXPECT_EQ(Cell(grid, s.current, 0), QString::fromUtf8(s.currentText));
        EXPECT_EQ(grid->columnWidth(0), 177) << "rows coming and going keep the columns";
    }
    // FileValue reads the database directly, confirming that the posts reached storage and not
    // only the dataset.
    EXPECT_EQ(FileValue("SELECT Tipo FROM tipo WHERE Id = 1"), QStringLiteral("Eco 2D"));
    EXPECT_EQ(FileValue("SELECT Tipo FROM tipo WHERE Id = 4"), QStringLiteral("Cardio"));
}

TEST_F(DBGridTest, TypingIntoTheGridOfAnEmptyTableStartsItsFirstRow) {
    Exec("DELETE FROM tipo");
    OpenAll();
    TDBGrid* grid = Grid(tipoSource, TDBGridOptions::Defaults(), {Column("Tipo")});
    Focus(grid);
    // An empty table gives the grid no current cell to start from.
    ASSERT_FALSE(grid->currentIndex().isValid()) << "no row, no cell";
    QTest::keyClicks(grid, "C");
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, grid) << "the first key opens the cell's editor";
    QTest::keyClicks(editor, "ardio");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    // Enter commits only the cell, so the dataset is still inserting, and Post is needed to store
    // the row.
    EXPECT_EQ(tipo->State(), TDataSetState::dsInsert);
    tipo->Post();
    EXPECT_EQ(FileValue("SELECT Tipo FROM tipo"), QStringLiteral("Cardio"));
}

TEST_F(DBGridTest, TypingNeedsAnEditUnlessAutoEditAndWholeRowsNeverEdit) {
    OpenAll();
    const struct {
        const char* name;
        bool autoEdit;
        TDBGridOptions options;
    } cases[] = {
        {"without AutoEdit", false, TDBGridOptions::Defaults()},
        {"whole rows", true, {dgEditing, dgRowSelect, dgTitles}},
        {"no editing", true, {dgTitles}},
    };
    // In none of these cases do typing or Insert open a cell editor. Only the case with dgEditing
    // and without dgRowSelect lets Insert put the dataset into dsInsert.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tipoSource->AutoEdit = c.autoEdit;
        TDBGrid* grid = Grid(tipoSource, c.options);
        Focus(grid);
        QTest::keyClicks(grid, "abc");
        QTest::keyClick(grid, Qt::Key_Insert);
        EXPECT_EQ(QApplication::focusWidget(), grid) << "no cell editor";
        const bool editing = c.options.Contains(dgEditing) && !c.options.Contains(dgRowSelect);
        EXPECT_EQ(tipo->State(), editing ? TDataSetState::dsInsert : TDataSetState::dsBrowse);
        // Cancel returns the set to browse for the next case. Deleting the grid leaves the next
        // case's grid alone on the source.
        tipo->Cancel();
        // Column 1 still shows "Ecocardiograma", so "abc" never reached the data.
        EXPECT_EQ(Cell(grid, 0, 1), QStringLiteral("Ecocardiograma"));
        delete grid;
    }
}

TEST_F(DBGridTest, CtrlDeleteDeletesAfterTheConfirmationWhenAsked) {
    OpenAll();
    const struct {
        const char* name;
        TDBGridOptions options;
        TModalResult answer;
        const char* remaining;
        // boxes is a running total, because dialogs is not reset between cases. Confirmed shows
        // box 1, declined box 2, and without confirmation shows no new box, so the total stays 2.
        std::size_t boxes;
    } cases[] = {
        {"confirmed", {dgConfirmDelete}, mrOk, "2", 1},
        {"declined", {dgConfirmDelete}, mrCancel, "2", 2},
        {"without confirmation", {}, mrNone, "1", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDBGrid* grid = Grid(tipoSource, c.options);
        Focus(grid);
        // mrNone means no answer is queued, because no box is expected.
        if (c.answer != mrNone)
            dialogs->Answer(c.answer);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        // From 3 rows: confirmed deletes one, leaving 2. Declined keeps 2. Without confirmation,
        // Ctrl+Delete deletes at once, leaving 1.
        EXPECT_EQ(FileValue("SELECT count(*) FROM tipo"), QString::fromLatin1(c.remaining));
        EXPECT_EQ(dialogs->Boxes().size(), c.boxes);
        EXPECT_EQ(dialogs->Boxes().back().text, QStringLiteral("Delete record?"));
        delete grid;
    }
}

TEST_F(DBGridTest, KeyPressAndDoubleClickEvents) {
    OpenAll();
    TDBGrid* grid = Grid(tipoSource, TDBGridOptions::Defaults());
    std::vector<QChar> typed;
    int doubleClicks = 0;
    int rowAtDoubleClick = -1;
    // The handler may change the character. Setting it to a null QChar swallows the key, so no
    // cell editor opens.
    grid->OnKeyPress = [&](QObject* sender, QChar& key) {
        EXPECT_EQ(sender, grid);
        typed.push_back(key);
        if (key == QLatin1Char('z'))
            key = QChar(); // swallowed: no cell editor opens
    };
    grid->OnDblClick = [&](QObject* sender) {
        EXPECT_EQ(sender, grid);
        ++doubleClicks;
        rowAtDoubleClick = tipo->CurrentIndex();
    };
    Focus(grid);
    QTest::keyClick(grid, Qt::Key_Return);
    QTest::keyClick(grid, Qt::Key_Escape);
    QTest::keyClick(grid, Qt::Key_Z);
    QTest::keyClick(grid, Qt::Key_Down);
    // Return and Escape arrive as characters 13 and 27. Down produces no character, so it is not
    // reported.
    EXPECT_EQ(typed, (std::vector<QChar>{QChar(13), QChar(27), QLatin1Char('z')}));
    // The dataset is still browsing, so neither the swallowed 'z' nor Return or Escape started an
    // edit.
    EXPECT_EQ(tipo->State(), TDataSetState::dsBrowse);

    // The double click first moves the dataset to row 2, so the handler sees index 2.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, 2));
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(rowAtDoubleClick, 2);
    // A double click on the column titles also fires OnDblClick.
    QTest::mouseDClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_EQ(doubleClicks, 2);
}

} // namespace
