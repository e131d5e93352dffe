#include "workspace/Main.h"

// The page has no code of its own: its controls are bound in the layout to
// the exam types, whose data source starts an edit when the user types.
void TMainForm::setUpTemplatesPage() {
    DBNavigator3->SetFlat(true);
    DBNavigator3->SetVisibleButtons({nbPrior, nbNext, nbInsert, nbDelete, nbPost, nbCancel});
    // The same ten texts as the exams navigator's.
    DBNavigator3->SetHints(DBNavigator2->Hints());
}
