/*
 * Opens the search window from two toolbar buttons and two menu items, where the sender's Tag
 * picks the starting page: patients (10) or exams (11).
 */
#include "workspace/Main.h"

#include "platform/ui/Guard.h"
#include "workspace/Pesqt2.h"

namespace {

constexpr int kPatientsTag = 10;
constexpr int kExamsTag = 11;

} // namespace

void TMainForm::setUpPicker() {
    ConnectHandler(BotaoPsq, &QToolButton::clicked, this, &TMainForm::BotaoPsqClick);
    ConnectHandler(ToolButton5, &QToolButton::clicked, this, &TMainForm::BotaoPsqClick);
    ConnectHandler(FileNewItem, &QAction::triggered, this, &TMainForm::FileNewItemClick);
    ConnectHandler(PesquisarExamespordia1, &QAction::triggered, this,
                   &TMainForm::PesquisarExamespordia1Click);
}

void TMainForm::BotaoPsqClick(QObject* sender) {
    // The command does nothing until the search window exists.
    if (!FormT2Pesq)
        return;
    // The page is chosen first, so that the activation finds it.
    switch (sender ? sender->property("Tag").toInt() : 0) {
    case kPatientsTag:
        FormT2Pesq->PageControl1->setCurrentIndex(0);
        break;
    case kExamsTag:
        FormT2Pesq->PageControl1->setCurrentIndex(1);
        break;
    // Any other Tag leaves the page as the window last had it.
    default:
        break;
    }
    FormT2Pesq->Show();
}

// Each menu item passes a toolbar button as the sender, so that button's Tag chooses the page.
void TMainForm::FileNewItemClick(QObject*) {
    BotaoPsqClick(BotaoPsq);
}

void TMainForm::PesquisarExamespordia1Click(QObject*) {
    BotaoPsqClick(ToolButton5);
}
