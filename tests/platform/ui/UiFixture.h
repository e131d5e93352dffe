#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// A fresh application object titled "Ulmaro" with scripted dialogs.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<TApplication>();
        app->Initialize();
        app->SetTitle(QStringLiteral("Ulmaro"));
        dialogs = &InstallScriptedDialogs();
    }
    void TearDown() override {
        app.reset();
        SetDialogService(nullptr);
        ComponentRegistry::instance().Clear();
        QApplication::processEvents();
    }

    // Shows a window at a place of its own, so the pointer finds it.
    static void place(QWidget* window, int left, int top, int width = 300, int height = 200) {
        window->setGeometry(left, top, width, height);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    std::unique_ptr<TApplication> app;
    ScriptedDialogs* dialogs = nullptr;
};
