#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Dialogs.h"
#include "support/TestEnvironment.h"
#include "tools/DbAdmin.h"

#include <QApplication>
#include <QString>
#include <gtest/gtest.h>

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
