#include "workspace/ProgramMain.h"

#include "database/DM.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "report/Rel.h"
#include "workspace/Inicio.h"
#include "workspace/Main.h"
#include "workspace/Pesq.h"
#include "workspace/Pesqt2.h"
#include "workspace/UnitConc.h"
#include "workspace/frase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <exception>
#include <memory>

namespace {

// An object that lives from start-up to the end, and the progress steps
// taken once it exists.
struct LongLivedObject {
    const char* name;
    void (*create)();
    int progressSteps;
};

const LongLivedObject kLongLivedObjects[] = {
    {"MainForm", [] { Application->CreateForm(MainForm); }, 0},
    {"FormPesqAV", [] { Application->CreateForm(FormPesqAV); }, 0},
    {"FormConc", [] { Application->CreateForm(FormConc); }, 0},
    {"Relatorio", [] { Application->CreateForm(Relatorio); }, 2},
    {"DataModule1", [] { Application->CreateForm(DataModule1); }, 2},
    {"FormT2Pesq", [] { Application->CreateForm(FormT2Pesq); }, 2},
    {"Form1", [] { Application->CreateForm(Form1); }, 2},
};

// How long to wait for the window system to put the splash window up.
constexpr int kSplashExposeWaitMs = 1000;

void stepIt(QProgressBar* bar) {
    bar->setValue(bar->value() + bar->property("Step").toInt());
}

// Shows the window and paints it now, before start-up goes on without
// processing events.
void showAndPaint(QWidget* window) {
    window->show();
    QElapsedTimer waited;
    waited.start();
    while (window->windowHandle() && !window->windowHandle()->isExposed() &&
           waited.elapsed() < kSplashExposeWaitMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    window->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The text of the exception being handled (call only inside a catch block).
QString currentErrorText() {
    try {
        throw;
    } catch (const std::exception& error) {
        return MessageOf(error);
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

} // namespace

int ProgramMain() {
    return ProgramMain(StartupObserver());
}

int ProgramMain(const StartupObserver& observer) {
    auto report = [&observer](const QString& step) {
        if (observer)
            observer(StartupStep{step, FormInicio ? FormInicio->ProgressBar1->value() : -1});
    };
    std::unique_ptr<TApplication> application;
    std::unique_ptr<TFormInicio> splash;
    try {
        application = std::make_unique<TApplication>();
        Application->Initialize();
        report(QStringLiteral("Initialize"));

        // Made directly, not through the application, so that it never
        // becomes the main window.
        splash = std::make_unique<TFormInicio>();
        FormInicio = splash.get();
        report(QStringLiteral("FormInicio created"));
        showAndPaint(FormInicio);
        report(QStringLiteral("FormInicio shown"));
        stepIt(FormInicio->ProgressBar1);
        stepIt(FormInicio->ProgressBar1);
        report(QStringLiteral("progress"));

        Application->SetTitle(QStringLiteral("Ulmaro"));
        Application->HelpFile = QString();
        report(QStringLiteral("Title"));

        for (const LongLivedObject& object : kLongLivedObjects) {
            object.create();
            report(QString::fromLatin1(object.name) + QStringLiteral(" created"));
            if (object.progressSteps > 0) {
                for (int i = 0; i < object.progressSteps; ++i)
                    stepIt(FormInicio->ProgressBar1);
                report(QStringLiteral("progress"));
            }
        }

        FormInicio->ProgressBar1->setValue(FormInicio->ProgressBar1->maximum());
        report(QStringLiteral("progress at maximum"));
        FormInicio->hide();
        report(QStringLiteral("FormInicio hidden"));
        splash.reset();
        report(QStringLiteral("FormInicio freed"));

        report(QStringLiteral("Run"));
        return Application->Run();
    } catch (...) {
        const QString text = currentErrorText();
        report(QStringLiteral("Application Error"));
        // A window that stays on top would hide the box.
        splash.reset();
        Dialogs().ShowApplicationError(text);
        return 1;
    }
}
