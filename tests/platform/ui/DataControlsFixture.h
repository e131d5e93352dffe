#pragma once

#include "platform/core/Component.h"
#include "platform/data/DataFixture.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QTest>
#include <memory>

// The clinic of the data tests, with a doctor and an exam type on each exam,
// the doctors (active ones only) and the exam types as list tables, an
// application object with scripted dialogs, and a window for the controls.
//
// Patients in name order: ANA (NF 2), bruno (3, no exams), SILVA (1), Álvaro (4).
// Exams: ANA's weighs 999 (doctor 3 LIMA, type 3); SILVA's weigh 3500
// (doctor 1 COSTA, type 2) and 4100 (doctor 2 REIS, who is not active; no type).
class DataControlsTest : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        app = std::make_unique<TApplication>();
        app->Initialize();
        app->SetTitle(QStringLiteral("Ulmaro"));
        dialogs = &InstallScriptedDialogs();
        Exec(R"(
            ALTER TABLE exame ADD COLUMN Executor FLOAT;
            ALTER TABLE exame ADD COLUMN ModoD VARCHAR(50);
            UPDATE exame SET Executor = 3, ModoD = '3' WHERE CodigoPaciente = 2;
            UPDATE exame SET Executor = 1, ModoD = '2' WHERE Peso = 3500;
            UPDATE exame SET Executor = 2, ModoD = NULL WHERE Peso = 4100;
            CREATE TABLE tipo (Id INTEGER PRIMARY KEY AUTOINCREMENT, Tipo VARCHAR(255), Relatorio TEXT);
            INSERT INTO tipo (Tipo, Relatorio) VALUES ('Ecocardiograma', 'modelo eco'),
                ('Doppler', 'modelo doppler'), ('Eco fetal', 'modelo fetal');
        )");
        executor =
            new TFloatField(exam, QStringLiteral("TableExameExecutor"), QStringLiteral("Executor"));
        modoD =
            new TStringField(exam, QStringLiteral("TableExameModoD"), QStringLiteral("ModoD"), 50);

        med = new TTable(nullptr, QStringLiteral("TableMed"));
        med->DatabaseName = QStringLiteral("DB");
        med->TableName = QStringLiteral("Medico.DB");
        med->Filter = QStringLiteral("activo = true");
        med->Filtered = true;
        med->SetReadOnly(true);
        medCodigo =
            new TAutoIncField(med, QStringLiteral("TableMedCODIGO"), QStringLiteral("CODIGO"));
        medNome = new TStringField(med, QStringLiteral("TableMedNOME"), QStringLiteral("NOME"), 50);
        medSource = new TDataSource(nullptr, QStringLiteral("DataSourceMed"));
        medSource->SetDataSet(med);

        tipo = new TTable(nullptr, QStringLiteral("TableTipoEx"));
        tipo->DatabaseName = QStringLiteral("DB");
        tipo->TableName = QStringLiteral("tipo.db");
        tipoId = new TAutoIncField(tipo, QStringLiteral("TableTipoExId"), QStringLiteral("Id"));
        tipoTipo =
            new TStringField(tipo, QStringLiteral("TableTipoExTipo"), QStringLiteral("Tipo"), 255);
        tipoRelatorio = new TMemoField(tipo, QStringLiteral("TableTipoExRelatorio"),
                                       QStringLiteral("Relatorio"));
        tipoSource = new TDataSource(nullptr, QStringLiteral("DataSourceTipoEx"));
        tipoSource->SetDataSet(tipo);

        window = std::make_unique<QWidget>();
        window->setGeometry(40, 40, 700, 500);
    }

    void TearDown() override {
        window.reset(); // the controls go before their data sources
        delete medSource;
        delete med;
        delete tipoSource;
        delete tipo;
        app.reset();
        SetDialogService(nullptr);
        ComponentRegistry::instance().Clear();
        DataFixture::TearDown();
        QApplication::processEvents();
    }

    void OpenAll() {
        pac->Open();
        exam->Open();
        med->Open();
        tipo->Open();
    }

    // A control placed on the window, which is shown.
    template <class Control> Control* Add(const QRect& place) {
        auto* control = new Control(window.get());
        control->setGeometry(place);
        control->show();
        if (!window->isVisible()) {
            window->show();
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        }
        return control;
    }

    // Gives the focus as the user does, so focus events run.
    static void Focus(QWidget* control) {
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    // The texts of the error boxes shown so far.
    std::vector<QString> ErrorTexts() const {
        std::vector<QString> out;
        for (const auto& box : dialogs->Boxes())
            if (box.kind == DialogKind::Error)
                out.push_back(box.text);
        return out;
    }

    std::unique_ptr<TApplication> app;
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<QWidget> window;
    TField *executor = nullptr, *modoD = nullptr;
    TTable* med = nullptr;
    TDataSource* medSource = nullptr;
    TField *medCodigo = nullptr, *medNome = nullptr;
    TTable* tipo = nullptr;
    TDataSource* tipoSource = nullptr;
    TField *tipoId = nullptr, *tipoTipo = nullptr, *tipoRelatorio = nullptr;
};
