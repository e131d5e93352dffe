/*
 * Builds a picker window over its own read-only patients table and exams query, both on the "BDC"
 * database, and uses them to move the data module's shared tables. Typing in Edit1 moves the
 * patients list by name, and changing the date moves the exams list by day. Enter, a double click
 * or "Selecionar" hands the current row to BitBtn1Click, which moves the shared tables and closes
 * the window. Key presses reach that handler three ways: through the grids' handlers, through the
 * event filter on Edit1 and BitBtn1, and through the window's own key handler when no control has
 * the focus. The data components must exist before the layout is bound, and the patients table
 * opens last in the constructor.
 */
#include "workspace/Pesqt2.h"

#include "database/DM.h"
#include "database/Statements.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Guard.h"
#include "workspace/Resources.h"

#include <QKeyEvent>
#include <QValidator>

TFormT2Pesq* FormT2Pesq = nullptr;

namespace {

constexpr TLocateOptions kBothOptions = loCaseInsensitive | loPartialKey;
const QChar kEnter(13);

// The date box's value as the layout keeps it: only its time of day
// outlives the creation handler.
const TDateTime kStoredDate = EncodeDate(2003, 5, 19) + EncodeTime(2, 1, 56, 671);

// Where the layout places the window on the screen.
constexpr int kLeft = 107;
constexpr int kTop = 58;

const QColor kYellow(255, 255, 0);
const QColor kSilver(192, 192, 192);
const QColor kPatientCells(230, 230, 230);

// Letters turn to upper case as they are typed.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the text in place and accepts any input, so "silva" typed in Edit1 shows and is
    // searched as "SILVA".
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

// Builds a font from a Latin-1 family name and a point size, leaving every other attribute at its
// default.
QFont fontOf(const char* family, int points) {
    QFont font(QString::fromLatin1(family));
    font.setPointSize(points);
    return font;
}

} // namespace

TFormT2Pesq::TFormT2Pesq(QWidget* parent) : TForm(parent) {
    OnCreate = [this](QObject* sender) { FormCreate(sender); };
    OnActivate = [this](QObject* sender) { FormActivate(sender); };
    LoadWorkspaceResources();
    InstallFontSubstitutions();
    // The table, query, fields and data sources are made before setupUi and BindDataControls, so
    // they already exist when the layout's controls are bound.
    declareDataComponents();
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(size());
    move(kLeft, kTop);

    // Owned by Edit1; it upper-cases each edit before textChanged fires, so Edit1Change searches
    // typed text in upper case.
    Edit1->setValidator(new UpperCaseValidator(Edit1));
    Data->SetDateFormat(TDTDateFormat::dfLong);
    Data->SetDateTime(kStoredDate);
    SpeedButton1->setIcon(LoadGlyph(QStringLiteral("Pesqt2-SpeedButton1")));
    BitBtn1->setIcon(LoadGlyph(QStringLiteral("Pesqt2-BitBtn1")));
    BitBtn2->setIcon(LoadGlyph(QStringLiteral("Pesqt2-BitBtn2")));
    setUpGrids();
    BindDataControls(this);

    // Guarded, so a failing Locate shows its error rather than leaving the signal handler through
    // an exception.
    ConnectGuarded(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(Edit1); });
    Data->OnChange = [this](QObject* sender) { DataChange(sender); };
    ConnectHandler(SpeedButton1, &QToolButton::clicked, this, &TFormT2Pesq::SpeedButton1Click);
    ConnectHandler(BitBtn1, &QPushButton::clicked, this, &TFormT2Pesq::BitBtn1Click);
    ConnectHandler(BitBtn2, &QPushButton::clicked, this, &TFormT2Pesq::BitBtn2Click);
    // Both grids share the edit box's key handling, and a double click selects the current row
    // just as the button does.
    for (TDBGrid* grid : {DBGrid1, DBGrid2}) {
        grid->OnKeyPress = [this](QObject* sender, QChar& key) { Edit1KeyPress(sender, key); };
        grid->OnDblClick = [this](QObject* sender) { DBGrid1DblClick(sender); };
    }
    // Enter in the edit box or on the select button selects as well, and the key still reaches the
    // control afterwards.
    for (QWidget* control : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(BitBtn1)})
        control->installEventFilter(this);
    // Esc activates BitBtn2, which closes the window without moving any table.
    SetCancelButton(BitBtn2);
    // The page control takes the focus on its tabs.
    QWidget::setTabOrder(BitBtn2, PageControl1->tabBar());
    QWidget::setTabOrder(PageControl1->tabBar(), Edit1);
    // From the tabs, Tab then runs through the edit box, both grids and finally the date box.
    QWidget::setTabOrder(Edit1, DBGrid1);
    QWidget::setTabOrder(DBGrid1, DBGrid2);
    QWidget::setTabOrder(DBGrid2, Data);
    Edit1->setFocus();

    // The patients view opens as the layout loads; a failure ends the creation.
    TablePesq->Loaded();
}

TFormT2Pesq::~TFormT2Pesq() {
    // Both hold statements of the data module's connection.
    QueryPesq1->Close();
    TablePesq->Close();
    if (FormT2Pesq == this)
        FormT2Pesq = nullptr;
}

void TFormT2Pesq::declareDataComponents() {
    // A read-only view of Bddid.DB in the order of index BDDIDEX_NO; ActiveAtLoad lets the
    // Loaded() call at the end of the constructor open it.
    TablePesq = new TTable(this, QStringLiteral("TablePesq"));
    TablePesq->DatabaseName = QStringLiteral("BDC");
    TablePesq->TableName = QStringLiteral("Bddid.DB");
    TablePesq->IndexName = QStringLiteral("BDDIDEX_NO");
    TablePesq->SetReadOnly(true);
    TablePesq->ActiveAtLoad = true;
    // Each field is owned by its dataset; NF stays hidden, but BitBtn1Click matches it against the
    // exam's nf.
    TablePesqNF = new TAutoIncField(TablePesq, QStringLiteral("TablePesqNF"), QStringLiteral("NF"));
    TablePesqNF->SetReadOnly(true);
    TablePesqNF->SetVisible(false);
    TablePesqNOME =
        new TStringField(TablePesq, QStringLiteral("TablePesqNOME"), QStringLiteral("NOME"), 50);
    TablePesqNOME->SetDisplayWidth(60);
    DataSourcePesq = new TDataSource(this, QStringLiteral("DataSourcePesq"));
    DataSourcePesq->SetDataSet(TablePesq);

    QueryPesq1 = new TQuery(this, QStringLiteral("QueryPesq1"));
    QueryPesq1->DatabaseName = QStringLiteral("BDC");
    QueryPesq1->CachedUpdates = true;
    QueryPesq1->SetSQL(ExamsListStatement());
    QueryPesq1dataexame = new TDateField(QueryPesq1, QStringLiteral("QueryPesq1dataexame"),
                                         QStringLiteral("dataexame"));
    QueryPesq1codigoexame = new TDateTimeField(QueryPesq1, QStringLiteral("QueryPesq1codigoexame"),
                                               QStringLiteral("codigoexame"));
    // codigoexame and nf are hidden from the grid, yet BitBtn1Click reads both to move the shared
    // tables.
    QueryPesq1codigoexame->SetVisible(false);
    QueryPesq1nf =
        new TIntegerField(QueryPesq1, QStringLiteral("QueryPesq1nf"), QStringLiteral("nf"));
    QueryPesq1nf->SetVisible(false);
    QueryPesq1nome =
        new TStringField(QueryPesq1, QStringLiteral("QueryPesq1nome"), QStringLiteral("nome"), 50);
    QueryPesq1nome_1 = new TStringField(QueryPesq1, QStringLiteral("QueryPesq1nome_1"),
                                        QStringLiteral("nome_1"), 50);
    QueryPesq1medico = new TStringField(QueryPesq1, QStringLiteral("QueryPesq1medico"),
                                        QStringLiteral("medico"), 60);
    DataSourcePesq1 = new TDataSource(this, QStringLiteral("DataSourcePesq1"));
    DataSourcePesq1->SetDataSet(QueryPesq1);
}

void TFormT2Pesq::setUpGrids() {
    // DBGrid1 has no title row, while DBGrid2 takes the same options plus titles.
    const TDBGridOptions options{dgColumnResize,        dgColLines,    dgTabs, dgRowSelect,
                                 dgAlwaysShowSelection, dgCancelOnExit};
    DBGrid1->SetOptions(options);
    TDBGridOptions withTitles = options;
    withTitles.Include(dgTitles);
    DBGrid2->SetOptions(withTitles);
    DBGrid2->SetTitleFont(fontOf("MS Sans Serif", 8));
    // "dt. exame" fits its 49 pixels only in MS Sans Serif, the face the
    // form was measured in; the face standing in for it here is wider.
    DBGrid2->SetTitlesShowWhole(true);

    TColumn date;
    date.FieldName = QStringLiteral("dataexame");
    date.Title = QStringLiteral("dt. exame");
    date.Width = 49;
    date.Color = kYellow;
    date.TitleColor = kSilver;
    TColumn patient;
    patient.FieldName = QStringLiteral("nome");
    patient.Title = QStringLiteral("paciente");
    patient.Width = 183;
    patient.Color = kPatientCells;
    patient.TitleAlignment = Qt::AlignHCenter;
    TColumn doctor;
    doctor.FieldName = QStringLiteral("nome_1");
    doctor.Title = QStringLiteral("executado por...");
    doctor.Width = 109;
    doctor.Font = fontOf("Small Fonts", 6);
    TColumn referring;
    referring.FieldName = QStringLiteral("medico");
    referring.Title = QStringLiteral("pedido por...");
    referring.Width = 135;
    // The four columns add up to 476 pixels: 49 + 183 + 109 + 135.
    DBGrid2->SetColumns({date, patient, doctor, referring});
}

void TFormT2Pesq::Show() {
    show();
    raise();
    activateWindow();
}

void TFormT2Pesq::FormCreate(QObject*) {
    Data->SetDate(Date());
}

void TFormT2Pesq::FormActivate(QObject*) {
    // Refresh rereads the patients, but the exams query is closed and opened again, rerunning its
    // SQL, only while page 1 is showing.
    TablePesq->Refresh();
    if (PageControl1->currentIndex() == 1) {
        QueryPesq1->Close();
        QueryPesq1->Open();
    }
}

void TFormT2Pesq::Edit1Change(QObject*) {
    // Example: typing "SIL" moves TablePesq to a name matching "SIL" as a partial,
    // case-insensitive key; with no match the table stays where it is.
    TablePesq->Locate(QStringLiteral("NOME"), Edit1->text(), kBothOptions);
}

void TFormT2Pesq::DataChange(QObject*) {
    QueryPesq1->Locate(QStringLiteral("dataexame"), QVariant(Data->Date()), kBothOptions);
}

void TFormT2Pesq::SpeedButton1Click(QObject*) {
    QueryPesq1->Close();
    QueryPesq1->Open();
}

void TFormT2Pesq::BitBtn1Click(QObject*) {
    TTable* patients = DataModule1->TablePac;
    // Page 0 is the patients list and page 1 the exams list; on any other page nothing moves, yet
    // the window still closes.
    switch (PageControl1->currentIndex()) {
    case 0:
        patients->GotoCurrent(TablePesq);
        break;
    case 1:
        // TablePesq must first stand on the exam's patient, because GotoCurrent moves the shared
        // patients table to TablePesq's current row.
        TablePesq->Locate(QStringLiteral("NF"), QueryPesq1nf->AsInteger(), kBothOptions);
        patients->GotoCurrent(TablePesq);
        // The shared exams table is then moved to the same exam by its codigoexame value.
        DataModule1->TableEco->Locate(QStringLiteral("codigoexame"),
                                      QVariant(QueryPesq1codigoexame->AsDateTime()), kBothOptions);
        break;
    default:
        break;
    }
    close();
}

void TFormT2Pesq::Edit1KeyPress(QObject* sender, QChar& key) {
    // Only Enter acts, and key is never changed, so every character, Enter included, goes on to
    // the control.
    if (key == kEnter)
        BitBtn1Click(sender);
}

void TFormT2Pesq::DBGrid1DblClick(QObject* sender) {
    BitBtn1Click(sender);
}

void TFormT2Pesq::BitBtn2Click(QObject*) {
    close();
}

void TFormT2Pesq::keyPressEvent(QKeyEvent* event) {
    // The window's own binding: only keys that reach it while none of its
    // controls has the focus.
    QWidget* focused = focusWidget();
    // Keys with no text, such as the arrows, are skipped here.
    if ((!focused || focused == this) && !event->text().isEmpty()) {
        QChar key = event->text().at(0);
        Guarded([&] { Edit1KeyPress(this, key); });
    }
    TForm::keyPressEvent(event);
}

bool TFormT2Pesq::eventFilter(QObject* watched, QEvent* event) {
    // The filter returns the base class's result, so the key press is not consumed.
    if (event->type() == QEvent::KeyPress && (watched == Edit1 || watched == BitBtn1)) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!text.isEmpty()) {
            QChar key = text.at(0);
            Guarded([&] { Edit1KeyPress(watched, key); });
        }
    }
    return TForm::eventFilter(watched, event);
}
