#pragma once

#include "platform/core/DateTime.h"
#include "platform/ui/FieldControl.h"

#include <QColor>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QListView;

namespace lookup_detail {
class Popup;
class ListModel;
class ListLink;
} // namespace lookup_detail

// A lookup list: shows the list field of the list table's row whose key
// field equals the data field, and stores the key of the row chosen.
//
// How it moves the list table:
// - when the data field takes a value other than the one shown, it locates
//   the list table on it (exact); an empty or unknown value leaves the list
//   table where it is and shows no text;
// - dropping down locates the data field's value, or goes to the first row
//   when it is empty or not found; while open, the list table follows the
//   highlighted row;
// - closing with a choice stores the chosen key when the data source allows
//   an edit; closing without one stores nothing and leaves the list table on
//   the row last highlighted;
// - with the list closed, Up and Down choose the row before or after the
//   data field's row (the first row when it has none), and typed letters the
//   first row whose list field begins with them (case ignored; a pause of
//   more than two seconds, Backspace or Escape starts them over).
// When the list table's rows change (a row deleted, the rows read again), the
// shown text is looked up afresh without moving the list table: a key whose
// row is gone shows no text.
class TDBLookupComboBox : public QWidget {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget* parent = nullptr);
    ~TDBLookupComboBox() override;

    TDataSource* DataSource() const { return dataLink_.DataSource(); }
    void SetDataSource(TDataSource* source) { sourceBinding_.SetObject(source); }
    void SetDataSourceName(const QString& qualifiedName) { sourceBinding_.SetName(qualifiedName); }
    QString DataField() const { return dataLink_.FieldName(); }
    void SetDataField(const QString& fieldName);
    TField* Field() const { return dataLink_.Field(); }

    TDataSource* ListSource() const;
    void SetListSource(TDataSource* source) { listBinding_.SetObject(source); }
    void SetListSourceName(const QString& qualifiedName) { listBinding_.SetName(qualifiedName); }
    QString KeyField() const { return keyField_; }
    void SetKeyField(const QString& fieldName);
    QString ListField() const { return listField_; }
    void SetListField(const QString& fieldName);

    int DropDownRows() const { return dropDownRows_; }
    void SetDropDownRows(int rows) { dropDownRows_ = rows > 0 ? rows : 1; }
    QColor Color() const { return PaletteColor(this, QPalette::Base); }
    void SetColor(const QColor& color) { SetPaletteColor(this, QPalette::Base, color); }
    QColor FontColor() const { return PaletteColor(this, QPalette::Text); }
    void SetFontColor(const QColor& color) { SetPaletteColor(this, QPalette::Text, color); }

    // What the box shows, and the data field's value that it stands for.
    QString Text() const { return text_; }
    QVariant KeyValue() const { return shownKey_.value_or(QVariant()); }
    // The letters typed so far for the search.
    QString SearchText() const { return searchText_; }

    bool ListVisible() const { return listVisible_; }
    void DropDown();
    void CloseUp(bool accept);
    // The open list's highlighted row (a row index of the list data set), or -1.
    int HighlightedRow() const;
    // Highlights a row of the open list; the list table follows it.
    void HighlightRow(int row);
    // The open list, for pointer input.
    QListView* PopupList() const;

    // Runs at every closing of the drop-down, with or without a choice.
    std::function<void(QObject* sender)> OnCloseUp;
    std::function<void(QObject* sender)> OnEnter;
    std::function<void(QObject* sender)> OnExit;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class lookup_detail::Popup;
    friend class lookup_detail::ListLink;
    friend class lookup_detail::ListModel;

    TDataSet* listDataSet() const;
    TField* listKeyField() const;
    TField* listTextField() const;
    bool listUsable() const;
    void keyValueChanged(bool force);
    void listDataChanged(bool rowsChanged);
    void handleKey(QKeyEvent* event);
    bool handlePopupKey(QKeyEvent* event);
    void stepList(int direction);
    bool searchList(QChar typed);
    bool locateKey(const QVariant& key);
    void selectCurrentListRow();
    void selectKey(const QVariant& key, const QString& text);
    void highlightListRow();
    void popupHidden();

    TFieldDataLink dataLink_;
    std::unique_ptr<lookup_detail::ListLink> listLink_;
    DataSourceBinding sourceBinding_, listBinding_;
    QString keyField_, listField_;
    int dropDownRows_ = 7;

    std::optional<QVariant> shownKey_; // empty: nothing shown yet
    QString text_;

    QString searchText_;
    TDateTime lastSearchKey_ = 0;

    bool listVisible_ = false;
    bool following_ = false; // the highlight is being set from the list table
    lookup_detail::Popup* popup_ = nullptr;
    QListView* view_ = nullptr;
    lookup_detail::ListModel* model_ = nullptr;
    bool entered_ = false;
};
