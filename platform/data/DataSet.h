#pragma once

#include "platform/core/Component.h"
#include "platform/core/Exceptions.h"
#include "platform/data/Fields.h"

#include <QList>
#include <QVector>
#include <functional>
#include <vector>

class TDataSource;
struct SqlColumn;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
using TLocateOptions = int;

using TDataSetNotifyEvent = std::function<void(TDataSet*)>;
using Record = QVector<QVariant>;

// Rows, a current row and the edit states over an ordered row sequence that a
// subclass provides. Every move and mode change first settles a pending row:
// a changed one is stored, an unchanged one abandoned, and detail data sets
// settle before their master.
class TDataSet : public TComponent {
    Q_OBJECT
public:
    explicit TDataSet(QObject* owner = nullptr, const QString& name = QString());
    ~TDataSet() override;

    // Fields: declared before open, or made from the result when none are.
    const QList<TField*>& Fields() const { return fields_; }
    TField* FindField(const QString& fieldName) const;
    TField* FieldByName(const QString& fieldName) const; // throws when missing
    TField* FieldByIndex(int index) const { return fields_.at(index); }

    bool Active() const { return state_ != TDataSetState::dsInactive; }
    void SetActive(bool active);
    void Open();
    void Close();
    TDataSetState State() const { return state_; }
    // In edit or insert mode: a row is pending.
    bool Editing() const {
        return state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert;
    }
    bool Modified() const { return modified_; }
    virtual bool CanModify() const { return Active() && !ReadOnly(); }
    virtual bool ReadOnly() const { return false; }

    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty();
    int RecordCount();
    int RecNo() const { return current_ + 1; } // 0 on an empty set

    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);

    void Insert();
    void Append() { Insert(); }
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void Refresh();
    void CheckBrowseMode();
    // Asks bound controls to write what they hold into the fields.
    void UpdateRecord();

    virtual bool Locate(const QString& keyField, const QVariant& keyValue, TLocateOptions options);
    // The result field of the first row whose key field equals the value,
    // read without moving or settling a pending row; null when none has it.
    QVariant Lookup(const QString& keyField, const QVariant& keyValue, const QString& resultField);

    // Rows for views that show more than the current one (grids). Reading a
    // row never moves the data set.
    int CurrentIndex() const { return current_; }
    bool HasRow(int index);
    int FetchedRowCount() const;
    bool AllRowsFetched() const;
    QVariant ValueAt(int index, const TField* field);
    void MoveTo(int index);

    // Events.
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord;

    // Used by fields and data sources.
    QVariant FieldValue(const TField* field) const;
    void SetFieldValue(TField* field, const QVariant& value);
    void AttachDataSource(TDataSource* source);
    void DetachDataSource(TDataSource* source);
    void AddField(TField* field);
    // "<Name>: <message>", the form of every data set error.
    [[noreturn]] void DatabaseError(const QString& message) const;
    // Runs `work`; an engine error leaves it with the data set's name before its text.
    template <typename Work> decltype(auto) NamingEngineErrors(Work&& work) const {
        try {
            return work();
        } catch (const EDBEngineError& e) {
            throw e.WithContext(Name());
        }
    }

protected:
    // The row sequence behind the data set, for subclasses.
    virtual void OpenCursor() = 0;
    virtual void CloseCursor() = 0;
    virtual int CursorRowCount() = 0;         // may fetch every row
    virtual bool CursorHasRow(int index) = 0; // fetches up to index
    virtual int CursorFetchedCount() const = 0;
    virtual bool CursorAllFetched() const = 0;
    virtual Record CursorRow(int index) = 0;
    // Stores the record; returns the index of the stored row afterwards.
    virtual int CursorPost(const Record& record, bool inserting, int index) = 0;
    virtual int CursorDelete(int index) = 0;  // index of the row now current
    virtual int CursorRefresh(int index) = 0; // index of the same row after re-reading
    virtual int CursorLocate(TField* field, const QVariant& key, TLocateOptions options);
    // A new record's initial values (a detail sets its master key here).
    virtual void InitNewRecord(Record& record) {}
    // Reads a row afresh, so that an edit starts from the stored values;
    // throws when the row is no longer the one shown.
    virtual void CursorRereadRow(int index) {}
    // The current row as it was read: the values at the start of an edit, or
    // the ones shown. A store or delete may check the file still holds them.
    const Record& RecordAsRead() const {
        return state_ == TDataSetState::dsEdit ? original_ : buffer_;
    }

    void CheckActive() const;
    void CheckCanModify() const;
    // Rows from `from` on were found to stand `delta` further on (their
    // positions were counted late); the current row moves with them.
    void ShiftPositionsFrom(int from, int delta);
    // Makes a row current after the cursor was re-read (scroll events run).
    void GotoIndex(int index);
    Record EmptyRecord() const;
    // Re-reads the current row and tells the views that everything changed.
    void Resync(int index);
    bool MatchesKey(const TField* field, const QVariant& stored, const QVariant& key,
                    TLocateOptions options) const;
    QVariant LocateKeyFor(const TField* field, const QVariant& keyValue) const;
    // Makes a field per column when none are declared, then finds each field's
    // column by name without regard to case; a missing column or one of
    // another kind is an error. Gives the column of each field.
    std::vector<int> BindFieldsToColumns(const std::vector<SqlColumn>& columns);
    void ClearDefaultFields();
    bool defaultFields_ = false;

    friend class TDataSource;
    void NotifyActiveChanged();
    void NotifyStateChanged();
    void NotifyDataSetChanged();
    void NotifyScrolled();
    void NotifyRecordChanged(TField* field);
    void NotifyCheckBrowseMode();
    void NotifyUpdateData();

private:
    void loadCurrent();
    // The index of the first row whose field matches, as Locate compares; -1 when none.
    int findRow(TField* field, const QVariant& keyValue, TLocateOptions options);
    // Back to inactive, the cursor and the row buffers let go; no events.
    void releaseCursor();

    QList<TField*> fields_;
    QList<TDataSource*> sources_;
    TDataSetState state_ = TDataSetState::dsInactive;
    Record buffer_;
    Record original_;
    int current_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    bool opening_ = false;
};
