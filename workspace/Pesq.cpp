#include "workspace/Pesq.h"

#include "database/DM.h"
#include "database/PatientSearch.h"
#include "platform/image/Jpeg.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Hints.h"
#include "workspace/Resources.h"

#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <limits>

TFormPesqAV* FormPesqAV = nullptr;

namespace {

const QChar kEnter(13);

} // namespace

TFormPesqAV::TFormPesqAV(QWidget* parent) : TForm(parent) {
    OnClose = [this](QObject* sender, TCloseAction& action) { FormClose(sender, action); };
    LoadWorkspaceResources();
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(size());
    move(335, 137);
    SetShowHint(this, true);

    // The picture is part of the layout: a damaged one fails the window.
    Image1->setPixmap(
        QPixmap::fromImage(LoadJpegFile(QStringLiteral(":/pictures/FormPesqAV-Image1.jpg"))));
    BitBtn1->setIcon(LoadGlyph(QStringLiteral("FormPesqAV-BitBtn1")));
    Label2->adjustSize();
    Label3->adjustSize();
    Edit1->setMaxLength(std::numeric_limits<int>::max());

    DBGrid1->SetOptions({dgTitles, dgColumnResize, dgColLines, dgTabs, dgRowSelect,
                         dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit});
    // The data module is made after this window: the grid binds to it then.
    BindDataControls(this);

    ConnectHandler(BitBtn1, &QPushButton::clicked, this, &TFormPesqAV::BitBtn1Click);
    DBGrid1->OnDblClick = [this](QObject* sender) { DBGrid1DblClick(sender); };
    Edit1->installEventFilter(this);
    Edit1->setFocus();
}

TFormPesqAV::~TFormPesqAV() {
    if (FormPesqAV == this)
        FormPesqAV = nullptr;
}

void TFormPesqAV::BitBtn1Click(QObject*) {
    BitBtn1->setEnabled(false);
    try {
        const QString pattern = PatientSearchPattern(Edit1->text());
        TQuery* query = DataModule1->QueryPesqAv;
        query->Close();
        SetPatientSearch(query, pattern);
        query->Open();
        MessageBeep();
    } catch (...) {
        // The error is shown by the guard; the button is usable again.
        BitBtn1->setEnabled(true);
        throw;
    }
    BitBtn1->setEnabled(true);
}

void TFormPesqAV::Edit1KeyPress(QObject*, QChar& key) {
    if (key == kEnter)
        BitBtn1->click();
}

void TFormPesqAV::DBGrid1DblClick(QObject*) {
    TQuery* query = DataModule1->QueryPesqAv;
    // Before the first search, or after a failed one, there is no result.
    if (!query->Active())
        return;
    // Not found (an empty result reads as no value) leaves the table where it is.
    DataModule1->TablePac->Locate(QStringLiteral("NF"), query->Fields().value(0)->Value(),
                                  loCaseInsensitive | loPartialKey);
}

void TFormPesqAV::FormClose(QObject*, TCloseAction& action) {
    action = caHide;
}

bool TFormPesqAV::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() == 1) {
            QChar key = text.front();
            Guarded([&] { Edit1KeyPress(Edit1, key); });
            // A handler that empties the character swallows it.
            if (key.isNull())
                return true;
        }
    }
    return TForm::eventFilter(watched, event);
}
