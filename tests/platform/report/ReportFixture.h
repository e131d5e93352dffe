/*
 * Provides what the report tests share. An in-memory data set serves rows through the real field
 * classes. A data module holds one patient, one exam, one exam type and two doctors. A report is
 * built in code with the bands and elements of an exam report. ReportTest registers the module in
 * the global component registry, so elements naming "DataModule1.TableEco" resolve to its tables.
 * Sizes and positions are in millimetres, and TextWidth and LineHeight measure on the engine's
 * layout device so tests can work out expected positions.
 */
#pragma once

#include "platform/core/Component.h"
#include "platform/data/DataSet.h"
#include "platform/report/Layout.h"
#include "platform/report/Measure.h"
#include "platform/report/Report.h"
#include "support/TestEnvironment.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// A data set over rows held in memory, so field display texts come from the
// real field classes without a database.
class FixedRows : public TDataSet {
    Q_OBJECT
public:
    using TDataSet::TDataSet;
    // The rows the cursor serves, in order; fill it before Open, or change it between Close and
    // Open.
    std::vector<Record> rows;

protected:
    // Nothing to open or close: the rows already live in memory.
    void OpenCursor() override {}
    void CloseCursor() override {}
    int CursorRowCount() override { return static_cast<int>(rows.size()); }
    // CursorRow uses at(), which throws for an index out of range, so the base can ask here first.
    bool CursorHasRow(int index) override { return index >= 0 && index < CursorRowCount(); }
    // Every row is fetched from the start, so the fetched count is the row count.
    int CursorFetchedCount() const override { return static_cast<int>(rows.size()); }
    bool CursorAllFetched() const override { return true; }
    Record CursorRow(int index) override { return rows.at(index); }
    // Returns the index the record now has: appended at the end on insert, replaced in place
    // otherwise; with two rows, an insert returns 2.
    int CursorPost(const Record& record, bool inserting, int index) override {
        if (inserting) {
            rows.push_back(record);
            return CursorRowCount() - 1;
        }
        rows.at(index) = record;
        return index;
    }
    // Returns the index of the row that becomes current: the same position, or the new last row
    // when the last was removed; deleting the only row gives min(0, -1) = -1.
    int CursorDelete(int index) override {
        rows.erase(rows.begin() + index);
        return std::min(index, CursorRowCount() - 1);
    }
    // Nothing to reread: the rows in memory are the stored ones.
    int CursorRefresh(int index) override { return index; }
};

// The data module that an exam report reads: a patient, an exam, an exam
// type and the doctors, each table on one current row.
class ClinicModule : public TComponent {
    Q_OBJECT
public:
    // Each table is a child of the module and each field a child of its table, with the component
    // names the report's data set names and the registry look up.
    ClinicModule() : TComponent(nullptr, QStringLiteral("DataModule1")) {
        pac = new FixedRows(this, QStringLiteral("TablePac"));
        new TStringField(pac, QStringLiteral("TablePacNOME"), QStringLiteral("NOME"), 50);
        new TDateTimeField(pac, QStringLiteral("TablePacDNASC"), QStringLiteral("DNASC"));
        eco = new FixedRows(this, QStringLiteral("TableEco"));
        new TSmallintField(eco, QStringLiteral("TableEcoIdade"), QStringLiteral("Idade"));
        new TSmallintField(eco, QStringLiteral("TableEcoPeso"), QStringLiteral("Peso"));
        new TSmallintField(eco, QStringLiteral("TableEcoAltura"), QStringLiteral("Altura"));
        new TDateField(eco, QStringLiteral("TableEcoDataExame"), QStringLiteral("DataExame"));
        new TMemoField(eco, QStringLiteral("TableEcoEco1"), QStringLiteral("Eco1"));
        new TIntegerField(eco, QStringLiteral("TableEcoExecutor"), QStringLiteral("Executor"));
        // Groups thousands, which the PDF test expects to show as 3.500 for a weight of 3500.
        eco->FieldByName(QStringLiteral("Peso"))->SetDisplayFormat(QStringLiteral("###,###"));
        eco->FieldByName(QStringLiteral("Altura"))->SetDisplayFormat(QStringLiteral("###,###"));
        tipo = new FixedRows(this, QStringLiteral("TableTipoEx"));
        new TStringField(tipo, QStringLiteral("TableTipoExTipo"), QStringLiteral("Tipo"), 255);
        med = new FixedRows(this, QStringLiteral("TableMed"));
        new TIntegerField(med, QStringLiteral("TableMedCODIGO"), QStringLiteral("CODIGO"));
        new TStringField(med, QStringLiteral("TableMedNOME"), QStringLiteral("NOME"), 50);

        // Each Record lists values in field order: name and birth date; then age, weight, height,
        // exam date, report text and executor code.
        pac->rows = {{QStringLiteral("MARIA DA SILVA"), EncodeDate(2024, 6, 1)}};
        // Executor 1 matches DR. COSTA's CODIGO, the name the signature block prints.
        eco->rows = {{5, 3500, 52, EncodeDate(2024, 11, 4), QStringLiteral("Normal."), 1}};
        tipo->rows = {{QStringLiteral("Ecografia abdominal")}};
        med->rows = {{1, QStringLiteral("DR. COSTA")}, {2, QStringLiteral("DRA. REIS")}};
        // Every table opens on its first row, so each element reads one current record.
        for (FixedRows* table : {pac, eco, tipo, med})
            table->Open();
    }

    // Replaces the exam's values (the table reopens on the new row).
    void SetExam(const Record& row) {
        // Closing first drops the open cursor, so Open reads the single new row.
        eco->Close();
        eco->rows = {row};
        eco->Open();
    }

    FixedRows *pac, *eco, *tipo, *med;
};

// A report declared like the exam report: page header, patient block with a
// rule below it, exam type and report text, signature block, page footer.
class ExamShapedReport : public TQuickRep {
    Q_OBJECT
public:
    ExamShapedReport() : TQuickRep(nullptr, QStringLiteral("Relatorio")) {
        // Sets the page header and footer options with these flags; the page tests find no patient
        // block on page 2.
        Options = FirstPageHeader | LastPageFooter;
        PrintIfEmpty = true;
        Font = QFont(QStringLiteral("Arial"), 10);

        // Only the footer band's space matters; its pointer is not kept.
        auto* footer = band(QStringLiteral("PageFooterBand1"), TQRBandType::rbPageFooter, 5.03);
        (void)footer;
        header = band(QStringLiteral("PageHeaderBand1"), TQRBandType::rbPageHeader, 17.73);
        title = band(QStringLiteral("TitleBand1"), TQRBandType::rbTitle, 33.87);
        // The title's bottom frame line is the rule the rendering test finds below the patient
        // block.
        title->Frame.DrawBottom = true;
        title->Frame.Width = 1;
        detail = band(QStringLiteral("DetailBand1"), TQRBandType::rbDetail, 35.72);
        // Attached to the detail band through ParentBand, so the signature block follows the
        // report text.
        child = new TQRChildBand(this, QStringLiteral("ChildBand1"));
        child->Height = 17.20;
        child->ParentBand = detail;

        // label and field take left, top, width and height in millimetres within their band.
        label(title, "QRLabel3", "Nome:", 10.58, 14.29, 10.32, 4.50);
        field(title, "QRDBText1", "TablePac", "NOME", 22.23, 14.29, 10.58, 4.50);
        label(title, "QRLabel4", "Data Nasc.:", 10.58, 19.84, 18.52, 4.50);
        field(title, "QRDBText2", "TablePac", "DNASC", 30.43, 19.84, 12.17, 4.50);
        label(title, "QRLabel5", "Idade:", 10.58, 25.40, 9.53, 4.50);
        // OnPrint appends the unit to the display text, so an age of 5 prints as "5 meses".
        field(title, "QRDBText3", "TableEco", "Idade", 22.23, 25.40, 8.47, 4.50)->OnPrint =
            suffix(QStringLiteral(" meses"));
        label(title, "QRLabel6", "Peso:", 152.40, 14.29, 9.26, 4.50);
        field(title, "QRDBText4", "TableEco", "Peso", 162.98, 14.29, 8.20, 4.50)->OnPrint =
            suffix(QStringLiteral(" gr."));
        label(title, "QRLabel7", "Altura:", 151.34, 19.84, 10.32, 4.50);
        field(title, "QRDBText5", "TableEco", "Altura", 162.98, 19.84, 9.26, 4.50)->OnPrint =
            suffix(QStringLiteral(" cm"));
        label(title, "QRLabel8", "Data de Exame:", 136.53, 25.40, 25.14, 4.50);
        field(title, "QRDBText6", "TableEco", "DataExame", 162.98, 25.40, 18.26, 4.50);

        // Fixed width across the band, with the exam type centred in bold.
        examType = field(detail, "QRDBText7", "TableTipoEx", "Tipo", 10.58, 6.35, 169.60, 5.03);
        examType->Alignment = TAlignment::taCenter;
        examType->AutoSize = false;
        QFont bold(QStringLiteral("Arial"), 10);
        bold.setBold(true);
        examType->Font = bold;
        text = new TQRDBRichText(detail, QStringLiteral("QRDBRichText1"));
        text->SetBounds(10.58, 19.05, 169.60, 10.85);
        text->SetDataSetName(QStringLiteral("DataModule1.TableEco"));
        text->DataField = QStringLiteral("Eco1");
        // The rich text grows with its content, so a long report text can run over the page break
        // the backend tests check.
        text->AutoStretch = true;
        text->Font = QFont(QStringLiteral("Arial"), 9);

        // Thirty underscores make the signature line.
        label(child, "QRLabel10", QString(30, QLatin1Char('_')), 103.45, 3.97, 55.83, 4.50);
        label(child, "QRLabel11", "o médico", 125.41, 8.20, 11.64, 3.97)->Font =
            QFont(QStringLiteral("Arial"), 8);
        doctor = label(child, "QRLabel9", "QRLabel9", 95.25, 12.17, 72.23, 4.23);
        doctor->Font = QFont(QStringLiteral("Arial"), 8);
        doctor->Alignment = TAlignment::taCenter;
        doctor->AutoSize = false;
        doctor->AutoStretch = true;
        // The caption is only a placeholder: on each print it is replaced by the exam executor's
        // name.
        doctor->OnPrint = [this](QObject*, QString& value) { value = doctorName(); };
    }

    TQRBand *header, *title, *detail;
    TQRChildBand* child;
    TQRDBText* examType;
    TQRDBRichText* text;
    TQRLabel* doctor;

private:
    // Creates a band owned by the report with the given type and height in millimetres.
    TQRBand* band(const QString& name, TQRBandType type, double height) {
        auto* b = new TQRBand(this, name, type);
        b->Height = height;
        return b;
    }
    TQRLabel* label(TQRBand* b, const char* name, const QString& caption, double left, double top,
                    double width, double height) {
        auto* l = new TQRLabel(b, QString::fromLatin1(name));
        l->Caption = caption;
        l->SetBounds(left, top, width, height);
        return l;
    }
    TQRDBText* field(TQRBand* b, const char* name, const char* table, const char* fieldName,
                     double left, double top, double width, double height) {
        auto* f = new TQRDBText(b, QString::fromLatin1(name));
        f->SetDataSetName(QStringLiteral("DataModule1.") + QString::fromLatin1(table));
        f->DataField = QString::fromLatin1(fieldName);
        f->SetBounds(left, top, width, height);
        return f;
    }
    // Captures the unit by value, so the lambda stays valid after the argument goes away.
    static TQRLabelOnPrintEvent suffix(const QString& tail) {
        return [tail](QObject*, QString& value) { value += tail; };
    }
    // Resolves the tables through the registry as the printed report does. It returns an empty
    // name if a table is missing, the doctors are closed or the exam is empty. It also does so if
    // the exam has no executor or no doctor has that code. Locate also moves TableMed's current
    // row.
    QString doctorName() const {
        TDataSet* eco = qobject_cast<TDataSet*>(
            ComponentRegistry::instance().Resolve(QStringLiteral("DataModule1.TableEco")));
        TDataSet* med = qobject_cast<TDataSet*>(
            ComponentRegistry::instance().Resolve(QStringLiteral("DataModule1.TableMed")));
        if (!eco || !med || !med->Active() || eco->IsEmpty())
            return QString();
        TField* executor = eco->FieldByName(QStringLiteral("Executor"));
        if (executor->IsNull() || !med->Locate(QStringLiteral("CODIGO"), executor->Value(), 0))
            return QString();
        return med->FieldByName(QStringLiteral("NOME"))->AsString();
    }
};

class ReportTest : public ::testing::Test {
protected:
    // Clears the registry before registering this module, so no entry from an earlier test
    // resolves, and clears it again on destruction.
    ReportTest() {
        ComponentRegistry::instance().Clear();
        ComponentRegistry::instance().Register(&module);
    }
    ~ReportTest() override { ComponentRegistry::instance().Clear(); }

    // Width of `text` as the engine measures it, in mm.
    static double TextWidth(const QString& text, const QFont& font) {
        // horizontalAdvance gives layout-device units; LayoutToMm turns them into millimetres.
        return report::LayoutToMm(
            QFontMetricsF(font, report::LayoutDevice()).horizontalAdvance(text));
    }
    static double LineHeight(const QFont& font) {
        // One line's spacing on the layout device, in millimetres.
        return report::LayoutToMm(QFontMetricsF(font, report::LayoutDevice()).lineSpacing());
    }
    // Plain paragraphs, enough to fill `count` lines of the report text.
    static QString Paragraphs(int count) {
        // Numbered from 1 and joined with newlines, so a text of 80 ends with "Linha 80 do
        // relatório.".
        QStringList lines;
        for (int i = 1; i <= count; ++i)
            lines << QStringLiteral("Linha %1 do relatório.").arg(i);
        return lines.join(QLatin1Char('\n'));
    }

    // env is declared before module, so it is built first and destroyed last.
    TestEnvironment env;
    ClinicModule module;
};
