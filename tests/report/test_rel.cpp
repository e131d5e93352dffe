/*
 * Tests the report laid out by TRelatorio::Prepare: band and text positions, value formatting,
 * page breaks and printing. Each fixture first creates a database under its own alias and seeds
 * three doctors and one exam type. It then installs scripted dialogs and builds the application,
 * the data module and the report, in that order, pointing the globals DataModule1 and Relatorio at
 * the last two. Tests add rows through AddExam, call Prepare, and inspect the pages' bands and
 * named items by element name. The last test prints through a private CUPS scheduler and compares
 * the printed ink with RenderPage's own.
 */
#include "database/DM.h"
#include "platform/report/PageModel.h"
#include "platform/report/Paint.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "report/Rel.h"
#include "support/PrintedPages.h"
#include "support/PrivateCups.h"
#include "support/StoredDatabase.h"
#include "support/TestEnvironment.h"
#include "tools/DbAdmin.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

using report::Page;
using report::PreparedReport;

constexpr double kTwoDecimals = 0.015 + 1e-9;

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = env.AddAlias(QStringLiteral("Orvanda2"));
        dbadmin::CreateDatabase(folder);
        // The rows are written straight into the stored database before the data module exists.
        // The doctors get ids 1 (active), 2 (inactive) and 3 (active, with a long name), which the
        // doctor tests rely on.
        Exec(
            "INSERT INTO medico (NOME, ACTIVO) VALUES ('Dr. Rui Costa', 1), ('Dra. Inês Reis', 0), "
            "('Dra. Maria da Conceição Albuquerque Vasconcelos de Sá e Menezes Figueiredo', 1);"
            "INSERT INTO tipoexame (Tipo, Relatorio) VALUES ('Ecocardiograma Pediátrico', 'Coração "
            "normal.');");
        dialogs = &InstallScriptedDialogs();
        app = std::make_unique<TApplication>();
        module = std::make_unique<TDataModule1>();
        // The globals point into objects this fixture owns. TearDown releases them in the reverse
        // of creation order.
        DataModule1 = module.get();
        rel = std::make_unique<TRelatorio>();
        Relatorio = rel.get();
    }
    void TearDown() override {
        rel.reset();
        module.reset();
        app.reset();
        // Detaches the scripted dialogs once the application is gone.
        SetDialogService(nullptr);
    }

    void Exec(const char* sql) { StoredDatabase(folder).Exec(QString::fromUtf8(sql)); }

    // A stored patient with one stored exam; `fill` sets the exam's fields.
    void AddExam(const QString& name, const QVariant& birth,
                 const std::function<void()>& fill = {}) {
        // Posts the patient first, then inserts an exam. `fill` runs while the exam is being
        // inserted, so the fields it sets are posted with it. With no `fill`, the exam keeps its
        // defaults.
        TDataModule1* dm = DataModule1;
        dm->TablePac->Insert();
        dm->TablePacNOME->SetAsString(name);
        dm->TablePacDNASC->SetValue(birth);
        dm->TablePac->Post();
        dm->TableEco->Insert();
        if (fill)
            fill();
        dm->TableEco->Post();
    }

    // Joins every item of one element with '|', so a name wrapped over two lines reads
    // "first|second". An element with no items gives an empty string.
    static QString TextOf(const Page& page, const char* element) {
        QStringList lines;
        for (const report::TextItem* item : page.Texts(QString::fromLatin1(element)))
            lines << item->text;
        return lines.join(QLatin1Char('|'));
    }

    TestEnvironment env;
    QString folder;
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<TApplication> app;
    std::unique_ptr<TDataModule1> module;
    std::unique_ptr<TRelatorio> rel;
};

TEST_F(ReportTest, ThePatientBlockTypeLineAndSignatureLieWhereDeclared) {
    AddExam(QStringLiteral("ANA SILVA"), EncodeDate(2024, 6, 1), [] {
        DataModule1->TableEcoPeso->SetAsInteger(3500);
        DataModule1->TableEcoAltura->SetAsInteger(52);
        DataModule1->TableEcoExecutor->SetAsInteger(1);
        DataModule1->TableEcoEco1->SetAsString(QStringLiteral("Coração estruturalmente normal."));
    });
    const PreparedReport out = rel->Prepare();
    ASSERT_EQ(out.pages.size(), 1u);
    const Page& page = out.pages[0];
    const struct {
        const char* band;
        double top, bottom;
    } bands[] = {{"PageHeaderBand1", 10.00, 27.73},
                 {"TitleBand1", 27.73, 61.59},
                 {"DetailBand1", 61.59, 97.31},
                 {"ChildBand1", 97.31, 114.51},
                 {"PageFooterBand1", 281.97, 287.00}};
    for (const auto& b : bands) {
        const report::BandPlacement* band = page.Band(QString::fromLatin1(b.band));
        ASSERT_NE(band, nullptr) << b.band;
        EXPECT_NEAR(band->rect.top(), b.top, kTwoDecimals) << b.band;
        EXPECT_NEAR(band->rect.bottom(), b.bottom, kTwoDecimals) << b.band;
    }
    const struct {
        const char* element;
        const char* text;
        double left, top; // on the page
    } texts[] = {
        {"QRLabel3", "Nome:", 20.58, 42.02},        {"QRDBText1", "ANA SILVA", 32.23, 42.02},
        {"QRDBText2", "01-06-2024", 40.43, 47.57},  {"QRDBText3", "7 meses", 32.23, 53.13},
        {"QRDBText4", "3.500 gr.", 172.98, 42.02},  {"QRDBText5", "52 cm", 172.98, 47.57},
        {"QRDBText6", "01-01-2025", 172.98, 53.13}, {"QRLabel8", "Data de Exame:", 146.53, 53.13},
        {"QRLabel11", "o médico", 135.41, 105.51},  {"QRLabel9", "Dr. Rui Costa", 105.25, 109.48},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.element);
        EXPECT_EQ(TextOf(page, t.element), QString::fromUtf8(t.text));
        auto items = page.Texts(QString::fromLatin1(t.element));
        ASSERT_FALSE(items.empty());
        EXPECT_NEAR(items.front()->rect.top(), t.top, kTwoDecimals);
        if (std::string(t.element) != "QRLabel9")
            EXPECT_NEAR(items.front()->rect.left(), t.left, kTwoDecimals);
        else // centred in its box: the box and the rule share their centre line
            EXPECT_NEAR(items.front()->rect.center().x(), 10 + 131.37, 0.02);
    }
    auto type = page.Texts(QStringLiteral("QRDBText7"));
    ASSERT_EQ(type.size(), 1u);
    EXPECT_EQ(type.front()->text, QStringLiteral("Ecocardiograma Pediátrico"));
    EXPECT_TRUE(type.front()->font.bold());
    // Centred in a box 169.60 wide starting at 10 + 10.58, so its centre is 105.38. Its top is
    // 67.94, 6.35 into DetailBand1.
    EXPECT_NEAR(type.front()->rect.center().x(), 10 + 10.58 + 169.60 / 2, 0.02);
    EXPECT_NEAR(type.front()->rect.top(), 61.59 + 6.35, kTwoDecimals);
    auto rich = page.RichTexts(QStringLiteral("QRDBRichText1"));
    ASSERT_EQ(rich.size(), 1u);
    // The report text starts 19.05 below DetailBand1's top, at 80.64.
    EXPECT_NEAR(rich.front()->rect.top(), 61.59 + 19.05, kTwoDecimals);
    EXPECT_NEAR(rich.front()->rect.left(), 20.58, kTwoDecimals);
    EXPECT_EQ(rich.front()->document->toPlainText(),
              QStringLiteral("Coração estruturalmente normal."));
    // A plain template prints in Arial 9 pt.
    QFont f = rich.front()->document->begin().begin().fragment().charFormat().font();
    EXPECT_EQ(f.family(), QStringLiteral("Arial"));
    EXPECT_EQ(f.pointSizeF(), 9.0);
}

// Weight 0 and null values print nothing, labels included suffix-free. Age 0 still prints "0
// meses". Default settings group thousands with '.', so 3500 becomes "3.500 gr." and 1234 becomes
// "1.234 cm".
TEST_F(ReportTest, ValuesPrintWithTheirSuffixesOnlyWhenNotEmpty) {
    const struct {
        QVariant weight, height, age;
        const char *weightText, *heightText, *ageText;
    } cases[] = {
        {3500, 52, 0, "3.500 gr.", "52 cm", "0 meses"},
        {999, 1234, 1, "999 gr.", "1.234 cm", "1 meses"},
        {0, QVariant(), QVariant(), "", "", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case adds its own patient, P0 to P2, and Prepare is expected to show the exam just
        // added.
        AddExam(QStringLiteral("P%1").arg(n++), EncodeDate(2024, 12, 1), [&] {
            DataModule1->TableEcoPeso->SetValue(c.weight);
            DataModule1->TableEcoAltura->SetValue(c.height);
            DataModule1->TableEcoIdade->SetValue(c.age);
        });
        const Page page = rel->Prepare().pages.at(0);
        EXPECT_EQ(TextOf(page, "QRDBText4"), QString::fromUtf8(c.weightText));
        EXPECT_EQ(TextOf(page, "QRDBText5"), QString::fromUtf8(c.heightText));
        EXPECT_EQ(TextOf(page, "QRDBText3"), QString::fromUtf8(c.ageText));
        EXPECT_EQ(TextOf(page, "QRLabel6"), QStringLiteral("Peso:"));
        EXPECT_EQ(TextOf(page, "QRLabel7"), QStringLiteral("Altura:"));
    }
}

TEST_F(ReportTest, BirthDateWithAndWithoutItsTime) {
    AddExam(QStringLiteral("A"), EncodeDate(2024, 11, 30));
    EXPECT_EQ(TextOf(rel->Prepare().pages.at(0), "QRDBText2"), QStringLiteral("30-11-2024"));
    // A birth value with a time part prints the time after the date.
    AddExam(QStringLiteral("B"), EncodeDate(2024, 11, 30) + EncodeTime(6, 45, 0, 0));
    EXPECT_EQ(TextOf(rel->Prepare().pages.at(0), "QRDBText2"),
              QStringLiteral("30-11-2024 06:45:00"));
}

TEST_F(ReportTest, UnderThePortugueseSystemSettingsDatesPrintTheirCentury) {
    // Under pt_PT the dates use '/' with four-digit years, and thousands are grouped with a
    // no-break space, U+00A0.
    SetFormatSettings(SystemFormatSettings("pt_PT.UTF-8"));
    AddExam(QStringLiteral("A"), EncodeDate(2024, 5, 3),
            [] { DataModule1->TableEcoPeso->SetAsInteger(3600); });
    const Page page = rel->Prepare().pages.at(0);
    EXPECT_EQ(TextOf(page, "QRDBText2"), QStringLiteral("03/05/2024"));
    EXPECT_EQ(TextOf(page, "QRDBText6"), QStringLiteral("01/01/2025"));
    EXPECT_EQ(TextOf(page, "QRDBText4"), QStringLiteral("3\u00A0600 gr."));
}

TEST_F(ReportTest, TheDoctorsNameComesFromTheActiveDoctors) {
    const struct {
        QVariant executor;
        const char* name;
        int lines;
    } cases[] = {{QVariant(), "", 0}, {2, "", 0},   {99, "", 0},           {1e10, "", 0},
                 {-1e10, "", 0},      {1.5, "", 0}, {2147483648.0, "", 0}, {1, "Dr. Rui Costa", 1}};
    int n = 0;
    for (const auto& c : cases) {
        AddExam(QStringLiteral("P%1").arg(n++), EncodeDate(2024, 1, 1),
                [&] { DataModule1->TableEcoExecutor->SetValue(c.executor); });
        const Page page = rel->Prepare().pages.at(0);
        EXPECT_EQ(TextOf(page, "QRLabel9"), QString::fromUtf8(c.name))
            << c.executor.toString().toStdString();
        // The 30-underscore signature line and the "o médico" caption print whatever the doctor
        // lookup gives.
        EXPECT_EQ(TextOf(page, "QRLabel10"), QString(30, QLatin1Char('_')));
        EXPECT_EQ(TextOf(page, "QRLabel11"), QStringLiteral("o médico"));
    }
    // A long name wraps onto centred lines and the signature band grows with it.
    AddExam(QStringLiteral("LONGO"), EncodeDate(2024, 1, 1),
            [] { DataModule1->TableEcoExecutor->SetAsInteger(3); });
    const Page page = rel->Prepare().pages.at(0);
    auto lines = page.Texts(QStringLiteral("QRLabel9"));
    ASSERT_GE(lines.size(), 2u);
    for (const report::TextItem* line : lines)
        EXPECT_NEAR(line->rect.center().x(), 10 + 131.37, 0.05) << line->text.toStdString();
    EXPECT_GT(page.Band(QStringLiteral("ChildBand1"))->rect.height(), 17.20 + 1);
    // After Prepare, the doctors table is left on the row it looked up.
    EXPECT_EQ(DataModule1->TableMedNOME->AsString().left(10), QStringLiteral("Dra. Maria"));
}

TEST_F(ReportTest, ALongTypeNamePrintsItsFirstLineOnly) {
    DataModule1->TableTipoEx->Edit();
    // Sixty 'x's each become "Ecocardiograma ", giving 900 characters, which are cut to 255. The
    // printed item must be a single line shorter than that.
    DataModule1->TableTipoExTipo->SetAsString(
        QString(60, QLatin1Char('x'))
            .replace(QLatin1Char('x'), QStringLiteral("Ecocardiograma "))
            .left(255));
    DataModule1->TableTipoEx->Post();
    AddExam(QStringLiteral("A"), EncodeDate(2024, 1, 1));
    const Page page = rel->Prepare().pages.at(0);
    auto items = page.Texts(QStringLiteral("QRDBText7"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items.front()->text.startsWith(QStringLiteral("Ecocardiograma Ecocardiograma")));
    EXPECT_LT(items.front()->text.size(), 255);
}

TEST_F(ReportTest, ALongReportRunsOverPagesAndTheSignatureFollowsIt) {
    QString text;
    // 150 numbered lines of report text are expected to fill exactly three pages.
    for (int i = 1; i <= 150; ++i)
        text += QStringLiteral("Linha %1 do relatório.\n").arg(i);
    AddExam(QStringLiteral("ANA"), EncodeDate(2024, 1, 1),
            [&] { DataModule1->TableEcoEco1->SetAsString(text); });
    const PreparedReport out = rel->Prepare();
    ASSERT_EQ(out.pages.size(), 3u);
    for (size_t i = 0; i < out.pages.size(); ++i) {
        const Page& page = out.pages[i];
        EXPECT_NEAR(page.Band(QStringLiteral("PageHeaderBand1"))->rect.top(), 10.0, kTwoDecimals);
        EXPECT_NEAR(page.Band(QStringLiteral("PageFooterBand1"))->rect.top(), 281.97, kTwoDecimals);
        // The title band and the exam type appear on the first page only.
        EXPECT_EQ(page.Band(QStringLiteral("TitleBand1")) != nullptr, i == 0);
        EXPECT_EQ(page.Texts(QStringLiteral("QRDBText7")).size(), i == 0 ? 1u : 0u);
        for (const report::RichTextItem* r : page.RichTexts())
            EXPECT_LE(r->rect.bottom(), 281.97 + 1e-6);
    }
    // On the second page the text resumes 19.05 below the header's bottom, at 46.78.
    EXPECT_NEAR(out.pages[1].RichTexts().front()->rect.top(), 27.73 + 19.05, kTwoDecimals);
    // The signature band follows the text onto the last page.
    EXPECT_NE(out.pages.back().Band(QStringLiteral("ChildBand1")), nullptr);
}

TEST_F(ReportTest, APatientWithoutExamsPrintsTheNameAndEmptyValues) {
    DataModule1->TablePac->Insert();
    DataModule1->TablePacNOME->SetAsString(QStringLiteral("SEM EXAMES"));
    DataModule1->TablePac->Post();
    const Page page = rel->Prepare().pages.at(0);
    EXPECT_EQ(TextOf(page, "QRDBText1"), QStringLiteral("SEM EXAMES"));
    for (const char* empty : {"QRDBText3", "QRDBText4", "QRDBText5", "QRDBText6", "QRLabel9"})
        EXPECT_EQ(TextOf(page, empty), QString()) << empty;
    // The exam type still prints from the single exam type even without an exam, while the report
    // text is absent or empty.
    EXPECT_EQ(TextOf(page, "QRDBText7"), QStringLiteral("Ecocardiograma Pediátrico"));
    EXPECT_TRUE(page.RichTexts().empty() || page.RichTexts().front()->document->isEmpty());
}

TEST_F(ReportTest, PrintingChangesNoRow) {
    AddExam(QStringLiteral("ANA"), EncodeDate(2024, 1, 1),
            [] { DataModule1->TableEcoExecutor->SetAsInteger(1); });
    AddExam(QStringLiteral("BIA"), EncodeDate(2024, 1, 1),
            [] { DataModule1->TableEcoPeso->SetAsInteger(3100); });
    DataModule1->TableEco->Edit();
    // The second patient's exam is left in edit with weight 3200. Both prints must show that
    // unposted value and leave the edit open.
    DataModule1->TableEcoPeso->SetAsInteger(3200); // an edit in progress prints as it stands
    const int patient = DataModule1->TablePac->RecNo();
    const PreparedReport first = rel->Prepare();
    const PreparedReport second = rel->Prepare();
    EXPECT_EQ(TextOf(first.pages.at(0), "QRDBText4"), QStringLiteral("3.200 gr."));
    EXPECT_EQ(TextOf(second.pages.at(0), "QRDBText4"), QStringLiteral("3.200 gr."));
    EXPECT_EQ(DataModule1->TableEco->State(), TDataSetState::dsEdit);
    // Printing must not move the patients table or raise any dialog.
    EXPECT_EQ(DataModule1->TablePac->RecNo(), patient);
    EXPECT_TRUE(dialogs->Texts().empty());
}

// Runs poppler's pdfinfo on the file, waiting up to 20 s, and returns its output. A run that fails
// gives an empty string.
QString pdfInfo(const QString& file) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    info.waitForFinished(20000);
    return QString::fromUtf8(info.readAllStandardOutput());
}

TEST_F(ReportTest, PrintGoesToTheDefaultPrinterThroughCups) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a private CUPS scheduler with a cups-pdf queue needs root";
    AddExam(QStringLiteral("ANA"), EncodeDate(2024, 1, 1),
            [] { DataModule1->TableEcoPeso->SetAsInteger(3500); });
    {
        PrivateCups cups(true);
        ASSERT_TRUE(cups.Started()) << cups.Error().toStdString();
        // Progress display is turned off before printing.
        rel->ShowProgress = false;
        rel->Print();
        // Waits until the queue has written one PDF and no job is still active.
        const QStringList pdfs = cups.WaitForPdfs(1);
        ASSERT_EQ(pdfs.size(), 1);
        const QString info = pdfInfo(pdfs.front());
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))))
            << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
        // The printed page carries the same ink, in the same place, as our own rendering.
        const Ink printed = InkOf(RasterizePdfPages(pdfs.front(), 60).value(0));
        const Ink ours = InkOf(report::RenderPage(rel->Prepare().pages.at(0), 60));
        ASSERT_GT(ours.pixels, 100);
        // Glyphs come out heavier through the print filters; the layout does not move.
        EXPECT_GT(printed.pixels, ours.pixels / 3);
        EXPECT_LT(printed.pixels, ours.pixels * 3);
        EXPECT_LE((printed.box.topLeft() - ours.box.topLeft()).manhattanLength(), 30);
        EXPECT_LE((printed.box.bottomRight() - ours.box.bottomRight()).manhattanLength(), 30);
        EXPECT_NEAR(printed.ruleRow, ours.ruleRow, 4); // the rule below the patient block
    }
    {
        // A scheduler with no queues. Print is then expected to raise no dialog text and open no
        // preview window.
        PrivateCups none(false);
        ASSERT_TRUE(none.Started()) << none.Error().toStdString();
        rel->Print();
        EXPECT_TRUE(dialogs->Texts().empty());
        EXPECT_EQ(rel->PreviewWindow(), nullptr);
    }
}

} // namespace
