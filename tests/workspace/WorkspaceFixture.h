#pragma once

#include "database/DM.h"
#include "platform/core/Component.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"
#include "support/StoredDatabase.h"
#include "support/TestEnvironment.h"
#include "tools/DbAdmin.h"
#include "workspace/Main.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QListView>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// Private alias file, fixed clock and formats, scripted dialogs; every
// registration of qualified names is dropped afterwards.
class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override { dialogs = &InstallScriptedDialogs(); }
    void TearDown() override {
        SetDialogService(nullptr);
        ComponentRegistry::instance().Clear();
        QApplication::processEvents();
    }

    // The demo database under the alias the program opens.
    QString CreateDemoDatabase() {
        const QString folder = env.AddAlias(QStringLiteral("Orvanda2"));
        dbadmin::CreateDatabase(folder);
        dbadmin::FillDemo(folder);
        return folder;
    }

    TestEnvironment env;
    ScriptedDialogs* dialogs = nullptr;
};

// A point of the screen outside every window of these tests.
inline const QPoint kNowhere(1200, 900);

// The main window over the demo database, made as start-up makes it: the
// window first, the data module after it. Today is 1 January 2025.
class MainWindowTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        // The program's stand-in for the layouts' face, so captions measure
        // as they do on the screen.
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"),
                                  QStringLiteral("Liberation Sans"));
        folder = CreateDemoDatabase();
        app = std::make_unique<TApplication>();
        app->Initialize();
        app->SetTitle(QStringLiteral("Ulmaro"));
        app->CreateForm(MainForm);
        CreateFormsBeforeDataModule();
        app->CreateForm(DataModule1);
        CreateFormsAfterDataModule();
        ASSERT_TRUE(dialogs->Boxes().empty());
        QCursor::setPos(kNowhere);
        MainForm->move(0, 0);
        MainForm->show();
        MainForm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
    }
    void TearDown() override {
        app.reset();
        QFont::removeSubstitutions(QStringLiteral("MS Sans Serif"));
        WorkspaceTest::TearDown();
    }

    // What a user does.
    static void GoToPatient(const QString& name) {
        ASSERT_TRUE(DataModule1->TablePac->Locate(QStringLiteral("NOME"), name, 0))
            << name.toStdString();
    }
    static void Press(TDBNavigator* navigator, TNavigateBtn button) {
        QTest::mouseClick(navigator->Button(button), Qt::LeftButton);
    }
    static void Type(QWidget* control, const QString& text) {
        QTest::mouseClick(control, Qt::LeftButton);
        QTest::keyClicks(control, text);
    }
    // Types over the whole text of an edit.
    static void Retype(QWidget* control, const QString& text) {
        QTest::mouseClick(control, Qt::LeftButton);
        QTest::keyClick(control, Qt::Key_Home);
        QTest::keyClick(control, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClicks(control, text);
    }
    static void OpenList(TDBLookupComboBox* list) {
        QTest::mouseClick(list, Qt::LeftButton);
        ASSERT_TRUE(list->ListVisible());
    }
    static void ClickRow(TDBLookupComboBox* list, int row) {
        QListView* view = list->PopupList();
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        ASSERT_FALSE(list->ListVisible());
    }
    static void Choose(TDBLookupComboBox* list, int row) {
        OpenList(list);
        ClickRow(list, row);
    }

    // The first row of a statement on the stored database, read past the
    // program's own data-access layer.
    std::vector<QVariant> StoredRow(const QString& sql) const {
        const QList<QVariant> row = StoredDatabase(folder).TextRow(sql);
        return {row.begin(), row.end()};
    }
    QVariant Stored(const QString& sql) const {
        const std::vector<QVariant> row = StoredRow(sql);
        return row.empty() ? QVariant() : row.front();
    }
    // Further windows a test needs, made where start-up makes them.
    virtual void CreateFormsBeforeDataModule() {}
    virtual void CreateFormsAfterDataModule() {}

    QString folder;
    std::unique_ptr<TApplication> app;
};
