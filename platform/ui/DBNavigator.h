#pragma once

#include "platform/ui/FieldDataLink.h"

#include <QIcon>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>

class QToolButton;

enum TNavigateBtn {
    nbFirst,
    nbPrior,
    nbNext,
    nbLast,
    nbInsert,
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbRefresh,
};
constexpr int kNavigateButtonCount = 10;

class TNavButtonSet {
public:
    TNavButtonSet() = default;
    TNavButtonSet(std::initializer_list<TNavigateBtn> buttons) {
        for (TNavigateBtn b : buttons)
            Include(b);
    }
    static TNavButtonSet All() { return TNavButtonSet((1u << kNavigateButtonCount) - 1); }
    bool Contains(TNavigateBtn button) const { return bits_ & (1u << button); }
    void Include(TNavigateBtn button) { bits_ |= 1u << button; }
    void Exclude(TNavigateBtn button) { bits_ &= ~(1u << button); }
    bool operator==(const TNavButtonSet& other) const { return bits_ == other.bits_; }

private:
    explicit TNavButtonSet(unsigned bits) : bits_(bits) {}
    unsigned bits_ = 0;
};

// A data navigator: ten buttons that move the data set of
// a data source and change its mode. A button acts only while the data set is
// open; the click event runs after the action, never after one that failed
// (an error, or a silent abort). Buttons are enabled by position and mode.
class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TDBNavigator(QWidget* parent = nullptr);
    ~TDBNavigator() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source) { sourceBinding_.SetObject(source); }
    void SetDataSourceName(const QString& qualifiedName) { sourceBinding_.SetName(qualifiedName); }

    TNavButtonSet VisibleButtons() const { return visible_; }
    void SetVisibleButtons(TNavButtonSet buttons);
    // Ten texts in button order, hidden buttons included; a missing or empty
    // text leaves the button's default hint.
    QStringList Hints() const { return hints_; }
    void SetHints(const QStringList& hints);
    QString HintOf(TNavigateBtn button) const;
    bool Flat() const { return flat_; }
    void SetFlat(bool flat);
    // On: delete asks "Delete record?" first.
    bool ConfirmDelete = true;

    // The sender is the navigator.
    std::function<void(QObject* sender, TNavigateBtn button)> OnClick;

    // Presses a button from code, exactly as a click does, except that an
    // error passes on to the caller instead of the error box.
    void BtnClick(TNavigateBtn button);
    QToolButton* Button(TNavigateBtn button) const { return buttons_[button]; }

    // The standard picture of a button, drawn at run time.
    static QIcon ButtonIcon(TNavigateBtn button);
    static QString DefaultHint(TNavigateBtn button);

private:
    class Link;
    void updateButtons();
    void applyHints();

    std::unique_ptr<Link> link_;
    std::array<QToolButton*, kNavigateButtonCount> buttons_{};
    TNavButtonSet visible_ = TNavButtonSet::All();
    QStringList hints_;
    DataSourceBinding sourceBinding_;
    bool flat_ = false;
};
