/*
 * Builds the exam report in code instead of from a layout file. The constructor sets report
 * options, then makes the bands, then places the elements from the kElements table onto them by
 * band name. It then wires print handlers: three append units to field values, and one replaces a
 * label with the examining doctor's name, looked up through the component registry. Band heights
 * are given in 96-dpi pixels and converted to millimetres.
 */
#include "report/Rel.h"

#include "platform/core/Component.h"
#include "platform/data/DataSet.h"

TRelatorio* Relatorio = nullptr;

namespace {

// Band heights were laid out in whole screen pixels at 96 dpi; the page
// positions (27.73, 61.59, 97.31, 114.51, 281.97 mm) add up from those.
constexpr double pixels(int px) {
    // Example: 19 px is 19 × 25.4 / 96 = 5.03 mm, and 67 px is 17.73 mm.
    return px * 25.4 / 96.0;
}

enum class Kind { Label, Field, RichText };

// One placed element. Positions and sizes are in millimetres relative to the element's band.
// autoSize applies to labels and fields only.
struct ElementDecl {
    const char* band;
    const char* name;
    Kind kind;
    const char* content; // caption, or "Table.Field"
    double left, top, width, height;
    int pointSize;
    bool bold;
    TAlignment alignment;
    bool autoSize;
    bool autoStretch;
};

constexpr TAlignment kLeft = TAlignment::taLeftJustify;
constexpr TAlignment kCentre = TAlignment::taCenter;

// One line per element, as the layout lists them.
// clang-format off
const ElementDecl kElements[] = {
    {"TitleBand1", "QRLabel3", Kind::Label, "Nome:", 10.58, 14.29, 10.32, 4.50, 10, false, kLeft, true, false},
    {"TitleBand1", "QRDBText1", Kind::Field, "TablePac.NOME", 22.23, 14.29, 10.58, 4.50, 10, false, kLeft, true, false},
    {"TitleBand1", "QRLabel4", Kind::Label, "Data Nasc.:", 10.58, 19.84, 18.52, 4.50, 10, false, kLeft, true, false},
    {"TitleBand1", "QRDBText2", Kind::Field, "TablePac.DNASC", 30.43, 19.84, 12.17, 4.50, 10, false, kLeft, true, false},
    {"TitleBand1", "QRLabel5", Kind::Label, "Idade:", 10.58, 25.40, 9.53, 4.50, 10, false, kLeft, true, false},
    {"TitleBand1", "QRDBText3", Kind::Field, "TableEco.Idade", 22.23, 25.40, 8.47, 4.50, 10, false, kLeft, true, false},
    {"TitleBand1", "QRLabel6", Kind::Label, "Peso:", 152.40, 14.29, 9.26, 4.50, 10, false, kLeft, true, false},
    {"TitleBand1", "QRDBText4", Kind::Field, "TableEco.Peso", 162.98, 14.29, 8.20, 4.50, 10, false, kLeft, true, false},
    {"TitleBand1", "QRLabel7", Kind::Label, "Altura:", 151.34, 19.84, 10.32, 4.50, 10, false, kLeft, true, false},
    {"TitleBand1", "QRDBText5", Kind::Field, "TableEco.Altura", 162.98, 19.84, 9.26, 4.50, 10, false, kLeft, true, false},
    {"TitleBand1", "QRLabel8", Kind::Label, "Data de Exame:", 136.53, 25.40, 25.14, 4.50, 10, false, kLeft, true, false},
    {"TitleBand1", "QRDBText6", Kind::Field, "TableEco.DataExame", 162.98, 25.40, 18.26, 4.50, 10, false, kLeft, true, false},
    {"DetailBand1", "QRDBText7", Kind::Field, "TableTipoEx.Tipo", 10.58, 6.35, 169.60, 5.03, 10, true, kCentre, false, false},
    {"DetailBand1", "QRDBRichText1", Kind::RichText, "TableEco.Eco1", 10.58, 19.05, 169.60, 10.85, 9, false, kLeft, false, true},
    {"ChildBand1", "QRLabel10", Kind::Label, "______________________________", 103.45, 3.97, 55.83, 4.50, 10, false, kLeft, true, false},
    {"ChildBand1", "QRLabel11", Kind::Label, "o médico", 125.41, 8.20, 11.64, 3.97, 8, false, kLeft, true, false},
    {"ChildBand1", "QRLabel9", Kind::Label, "QRLabel9", 95.25, 12.17, 72.23, 4.23, 8, false, kCentre, false, true},
};
// clang-format on

QFont arial(int pointSize, bool bold) {
    QFont font(QStringLiteral("Arial"), pointSize);
    font.setBold(bold);
    return font;
}

// Returns null when the name does not resolve, or when the object found is not a T.
template <class T> T* resolve(const char* qualifiedName) {
    return qobject_cast<T*>(
        ComponentRegistry::instance().Resolve(QString::fromLatin1(qualifiedName)));
}

} // namespace

TRelatorio::TRelatorio(QObject* owner) : TQuickRep(owner, QStringLiteral("Relatorio")) {
    Options = FirstPageHeader | LastPageFooter;
    PrintIfEmpty = true;
    Font = arial(10, false);
    ShowProgress = true;
    // The bands must exist first, because declareElements finds each band by its name with
    // findChild.
    declareBands();
    declareElements();
}

void TRelatorio::declareBands() {
    auto band = [this](const char* name, TQRBandType type, int heightPx) {
        auto* b = new TQRBand(this, QString::fromLatin1(name), type);
        b->Height = pixels(heightPx);
        return b;
    };
    PageFooterBand1 = band("PageFooterBand1", TQRBandType::rbPageFooter, 19);
    PageHeaderBand1 = band("PageHeaderBand1", TQRBandType::rbPageHeader, 67);
    TitleBand1 = band("TitleBand1", TQRBandType::rbTitle, 128);
    TitleBand1->Frame.DrawBottom = true;
    TitleBand1->Frame.Color = Qt::black;
    TitleBand1->Frame.Width = 1;
    DetailBand1 = band("DetailBand1", TQRBandType::rbDetail, 135);
    ChildBand1 = new TQRChildBand(this, QStringLiteral("ChildBand1"));
    ChildBand1->Height = pixels(65);
    // The child band has no band type of its own. ParentBand ties it to the detail band.
    ChildBand1->ParentBand = DetailBand1;
}

void TRelatorio::declareElements() {
    for (const ElementDecl& d : kElements) {
        auto* band = findChild<TQRBand*>(QString::fromLatin1(d.band));
        const QString name = QString::fromLatin1(d.name);
        // The contents are decoded as UTF-8 because captions hold accented letters.
        const QString content = QString::fromUtf8(d.content);
        TQRPrintable* element = nullptr;
        // Rich text is not a custom label, so AutoSize and WordWrap are set only on the other two
        // kinds.
        if (d.kind == Kind::RichText) {
            auto* rich = new TQRDBRichText(band, name);
            // Splits at the first dot: "TablePac.NOME" gives data set "DataModule1.TablePac" and
            // field "NOME".
            rich->SetDataSetName(QStringLiteral("DataModule1.") +
                                 content.section(QLatin1Char('.'), 0, 0));
            rich->DataField = content.section(QLatin1Char('.'), 1);
            element = rich;
        } else {
            TQRCustomLabel* label = nullptr;
            if (d.kind == Kind::Label) {
                auto* l = new TQRLabel(band, name);
                l->Caption = content;
                label = l;
            } else {
                auto* f = new TQRDBText(band, name);
                f->SetDataSetName(QStringLiteral("DataModule1.") +
                                  content.section(QLatin1Char('.'), 0, 0));
                f->DataField = content.section(QLatin1Char('.'), 1);
                label = f;
            }
            label->AutoSize = d.autoSize;
            label->WordWrap = true;
            element = label;
        }
        element->SetBounds(d.left, d.top, d.width, d.height);
        element->Font = arial(d.pointSize, d.bold);
        element->Alignment = d.alignment;
        element->AutoStretch = d.autoStretch;
        element->Transparent = false;
        element->Color = Qt::white;
    }
    // Finds the element by name and stores a callback that calls the given member on this report.
    auto handler = [this](const char* element, void (TRelatorio::*method)(QObject*, QString&)) {
        findChild<TQRCustomLabel*>(QString::fromLatin1(element))->OnPrint =
            [this, method](QObject* sender, QString& value) { (this->*method)(sender, value); };
    };
    handler("QRDBText4", &TRelatorio::QRDBText4Print);
    handler("QRDBText5", &TRelatorio::QRDBText5Print);
    handler("QRDBText3", &TRelatorio::QRDBText3Print);
    handler("QRLabel9", &TRelatorio::QRLabel9Print);
}

// value holds the text about to print. A weight of "3200" prints as "3200 gr.".
void TRelatorio::QRDBText4Print(QObject*, QString& value) {
    value += QStringLiteral(" gr.");
}

void TRelatorio::QRDBText5Print(QObject*, QString& value) {
    value += QStringLiteral(" cm");
}

void TRelatorio::QRDBText3Print(QObject*, QString& value) {
    value += QStringLiteral(" meses");
}

void TRelatorio::QRLabel9Print(QObject*, QString& value) {
    // Cleared first, so the placeholder caption never prints. It stays empty when either table is
    // closed, the exam has no executor, or no doctor matches.
    value.clear();
    auto* exams = resolve<TDataSet>("DataModule1.TableEco");
    auto* doctors = resolve<TDataSet>("DataModule1.TableMed");
    if (!exams || !exams->Active() || !doctors || !doctors->Active())
        return;
    TField* executor = exams->FindField(QStringLiteral("Executor"));
    if (!executor || executor->IsNull())
        return;
    // Finds the doctor whose CODIGO equals the exam's Executor value and prints that doctor's
    // NOME.
    if (doctors->Locate(QStringLiteral("CODIGO"), executor->Value(), 0))
        value = doctors->FieldByName(QStringLiteral("NOME"))->AsString();
}
