/*
 * Tests TDBNavigator, the bar of buttons that moves through and edits the data set behind a data
 * source. Navigator places one bar per source and records every OnClick as a sender and button
 * pair. Enabled turns a bar's enabled buttons into one space-separated string, so each expected
 * state reads as a single literal. The tests cover which buttons are enabled by position and mode,
 * moves that stop at the ends, an OnClick that follows only successful actions, presses from code,
 * and hints, visible buttons, the flat look and pictures.
 */
#include "DataControlsFixture.h"

#include "platform/ui/Hints.h"

#include <QToolButton>
#include <functional>

namespace {

class DBNavigatorTest : public DataControlsTest {
protected:
    // top offsets the bar so several can sit on one form without overlapping; every bar's clicks
    // go into the shared clicks list with the bar as sender.
    TDBNavigator* Navigator(TDataSource* source, int top = 10) {
        auto* navigator = Add<TDBNavigator>(QRect(10, top, 308, 26));
        navigator->SetDataSource(source);
        navigator->OnClick = [this](QObject* sender, TNavigateBtn button) {
            clicks.push_back({sender, button});
        };
        return navigator;
    }

    // The enabled buttons, by name, in button order.
    static QString Enabled(const TDBNavigator* navigator) {
        // names is indexed by the button's enum value, so it must list the buttons in TNavigateBtn
        // order, which is also the order of the returned string.
        static const char* const names[] = {"first",  "prior", "next", "last",   "insert",
                                            "delete", "edit",  "post", "cancel", "refresh"};
        QStringList on;
        for (int i = 0; i < kNavigateButtonCount; ++i)
            if (navigator->Button(static_cast<TNavigateBtn>(i))->isEnabled())
                on << QString::fromLatin1(names[i]);
        return on.join(QLatin1Char(' '));
    }

    static void Click(TDBNavigator* navigator, TNavigateBtn button) {
        QTest::mouseClick(navigator->Button(button), Qt::LeftButton);
    }

    std::vector<std::pair<QObject*, TNavigateBtn>> clicks;
};

// Steps run in order on the same tables. Once open, the doctors' bar only ever enables next, last
// and refresh. On the last patient, who has no exams, the exams' bar keeps only insert, edit and
// refresh. A data set in edit or insert swaps edit and refresh for post and cancel on its own bar.
// Closing the exams empties their bar but leaves the others as they were.
TEST_F(DBNavigatorTest, ButtonsAreEnabledByPositionAndMode) {
    TDBNavigator* patients = Navigator(pacSource);
    TDBNavigator* exams = Navigator(examSource, 40);
    TDBNavigator* doctors = Navigator(medSource, 70);
    const struct {
        const char* step;
        std::function<void()> act;
        const char *patients, *exams, *doctors;
    } steps[] = {
        {"closed", [] {}, "", "", ""},
        {"opened", [&] { OpenAll(); }, "next last insert delete edit refresh",
         "next last insert delete edit refresh", "next last refresh"},
        // Edit on an empty data set inserts, so it stays enabled.
        {"last patient, who has no exams", [&] { pac->Last(); },
         "first prior insert delete edit refresh", "insert edit refresh", "next last refresh"},
        {"patient in edit", [&] { pac->Edit(); }, "first prior insert delete post cancel",
         "insert edit refresh", "next last refresh"},
        {"exam inserted",
         [&] {
             pac->Cancel();
             exam->Insert();
         },
         "first prior insert delete edit refresh", "insert post cancel", "next last refresh"},
        {"exam in edit",
         [&] {
             exam->Cancel();
             pac->First();
             exam->Edit();
         },
         "next last insert delete edit refresh", "next last insert delete post cancel",
         "next last refresh"},
        {"exam cancelled", [&] { exam->Cancel(); }, "next last insert delete edit refresh",
         "next last insert delete edit refresh", "next last refresh"},
        {"closed again", [&] { exam->Close(); }, "next last insert delete edit refresh", "",
         "next last refresh"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(Enabled(patients), QString::fromLatin1(s.patients));
        EXPECT_EQ(Enabled(exams), QString::fromLatin1(s.exams));
        EXPECT_EQ(Enabled(doctors), QString::fromLatin1(s.doctors));
    }
}

// The patients run ANA, bruno, SILVA, Álvaro, so the fourth Next leaves Álvaro current and
// disables Next. The count of 7 is four Next clicks, including the one that did not move, plus
// First, Last and Prior.
TEST_F(DBNavigatorTest, MoveButtonsMoveAndDisableAtTheEnds) {
    OpenAll();
    TDBNavigator* patients = Navigator(pacSource);
    const char* const expected[] = {"bruno", "SILVA", "Álvaro", "Álvaro"};
    for (const char* name : expected) {
        Click(patients, nbNext);
        EXPECT_EQ(nome->AsString(), QString::fromUtf8(name));
    }
    EXPECT_FALSE(patients->Button(nbNext)->isEnabled()) << "a Next that stays put reaches the end";
    Click(patients, nbFirst);
    EXPECT_EQ(nome->AsString(), QStringLiteral("ANA"));
    EXPECT_FALSE(patients->Button(nbPrior)->isEnabled());
    Click(patients, nbLast);
    Click(patients, nbPrior);
    EXPECT_EQ(nome->AsString(), QStringLiteral("SILVA"));
    EXPECT_EQ(clicks.size(), 7u);
}

// Cases share one exam table and run in order. A post refused for an empty CodigoPaciente shows
// its error, fires no OnClick and stays in insert. An edit stopped by Abort in BeforeEdit shows no
// error and fires no OnClick. A delete fires OnClick whichever way its confirmation is answered,
// but only OK removes ANA's exam, taking her count from 1 to 0.
TEST_F(DBNavigatorTest, TheClickEventFollowsOnlyActionsThatSucceed) {
    OpenAll();
    TDBNavigator* exams = Navigator(examSource);
    const struct {
        const char* name;
        std::function<void()> setUp;
        TNavigateBtn button;
        bool clickEvent;
        const char* error;
        TDataSetState state;
        const char* examsOfAna;
    } cases[] = {
        {"insert", [] {}, nbInsert, true, nullptr, TDataSetState::dsInsert, "1"},
        {"a refused post", [&] { codigoPaciente->Clear(); }, nbPost, false,
         "Field 'CodigoPaciente' must have a value", TDataSetState::dsInsert, "1"},
        {"cancel", [] {}, nbCancel, true, nullptr, TDataSetState::dsBrowse, "1"},
        {"an edit aborted silently", [&] { exam->BeforeEdit = [](TDataSet*) { Abort(); }; }, nbEdit,
         false, nullptr, TDataSetState::dsBrowse, "1"},
        {"edit", [&] { exam->BeforeEdit = nullptr; }, nbEdit, true, nullptr, TDataSetState::dsEdit,
         "1"},
        {"post", [] {}, nbPost, true, nullptr, TDataSetState::dsBrowse, "1"},
        {"delete answered Cancel", [&] { dialogs->Answer(mrCancel); }, nbDelete, true, nullptr,
         TDataSetState::dsBrowse, "1"},
        {"delete answered OK", [&] { dialogs->Answer(mrOk); }, nbDelete, true, nullptr,
         TDataSetState::dsBrowse, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clicks.clear();
        // The error count taken before each case lets the check below look only at the messages
        // that case added.
        const std::size_t errors = ErrorTexts().size();
        c.setUp();
        ASSERT_TRUE(exams->Button(c.button)->isEnabled());
        Click(exams, c.button);
        const std::vector<std::pair<QObject*, TNavigateBtn>> expected =
            c.clickEvent ? std::vector<std::pair<QObject*, TNavigateBtn>>{{exams, c.button}}
                         : std::vector<std::pair<QObject*, TNavigateBtn>>{};
        EXPECT_EQ(clicks, expected);
        const std::vector<QString> shown = ErrorTexts();
        ASSERT_EQ(shown.size(), errors + (c.error ? 1 : 0));
        if (c.error) {
            EXPECT_EQ(shown.back(), QString::fromUtf8(c.error));
        }
        EXPECT_EQ(exam->State(), c.state);
        EXPECT_EQ(FileValue("SELECT count(*) FROM exame WHERE CodigoPaciente = 2"),
                  QString::fromLatin1(c.examsOfAna));
    }
    // Only the two deletes asked for confirmation; the first is checked for its caption, its text
    // and its OK and Cancel buttons.
    std::vector<const ScriptedDialogs::Record*> confirms;
    for (const auto& box : dialogs->Boxes())
        if (box.kind == DialogKind::Confirm)
            confirms.push_back(&box);
    ASSERT_EQ(confirms.size(), 2u);
    EXPECT_EQ(confirms[0]->caption, QStringLiteral("Confirm"));
    EXPECT_EQ(confirms[0]->text, QStringLiteral("Delete record?"));
    EXPECT_EQ(confirms[0]->buttons, (std::vector<TMsgDlgBtn>{mbOK, mbCancel}));
}

TEST_F(DBNavigatorTest, APressFromCodeActsAsAClickAndPassesErrorsOn) {
    TDBNavigator* exams = Navigator(examSource);
    // BtnClick runs a button's action as a click would; with the exams closed it does nothing and
    // fires no event.
    exams->BtnClick(nbInsert); // the exams are not open: nothing happens
    EXPECT_TRUE(clicks.empty());
    OpenAll();
    exam->BeforeEdit = [](TDataSet*) { Abort(); };
    // An Abort raised in BeforeEdit comes out of BtnClick as EAbort instead of being swallowed,
    // and again no OnClick fires.
    EXPECT_THROW(exams->BtnClick(nbEdit), EAbort);
    EXPECT_TRUE(clicks.empty());
    exam->BeforeEdit = nullptr;
    // bruno has no exams, so the edit below meets an empty exam set.
    pac->Locate(QStringLiteral("NOME"), QStringLiteral("bruno"), 0);
    exams->BtnClick(nbEdit); // an edit of no exam inserts one, though the button is disabled
    EXPECT_EQ(exam->State(), TDataSetState::dsInsert);
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(DBNavigatorTest, HintsVisibleButtonsAndPictures) {
    TDBNavigator* exams = Navigator(examSource);
    // Before SetHints, the refresh button carries its default hint.
    EXPECT_EQ(HintOf(exams->Button(nbRefresh)), QStringLiteral("Refresh data"));
    const QStringList hints = {"Primeiro Exame", "Exame Anterior",  "Próximo Exame", "Último Exame",
                               "Novo Exame",     "Apagar Exame",    "Editar Exame",  "Gravar Exame",
                               "Cancelar Exame", "Actualizar Exame"};
    // The hints list holds one hint per button in button order, and hints[i] is matched to button
    // i below.
    exams->SetHints(hints);
    // The shown set leaves out First, Last and Refresh, so their buttons must be hidden.
    const TNavButtonSet shown = {nbPrior, nbNext, nbInsert, nbDelete, nbEdit, nbPost, nbCancel};
    exams->SetVisibleButtons(shown);
    exams->SetFlat(true);
    std::vector<QImage> pictures;
    // SetFlat turns on auto-raise, no button takes focus, and each button's 16-pixel picture is
    // compared with every earlier one, so no two buttons share a picture.
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        const auto button = static_cast<TNavigateBtn>(i);
        QToolButton* b = exams->Button(button);
        EXPECT_EQ(HintOf(b), hints[i]);
        EXPECT_EQ(b->isVisibleTo(exams), shown.Contains(button));
        EXPECT_TRUE(b->autoRaise());
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
        QImage picture = b->icon().pixmap(16, 16).toImage();
        EXPECT_FALSE(picture.isNull());
        for (const QImage& other : pictures)
            EXPECT_NE(picture, other) << "button " << i << " has a picture of its own";
        pictures.push_back(picture);
    }
}

} // namespace
