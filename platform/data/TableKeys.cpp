// The row order as a list of keys (rowids), read in slices after the last key
// read, and the hash from a rowid back to its position in that list.
#include "platform/data/Table.h"

#include "platform/core/Exceptions.h"
#include "platform/data/Database.h"

#include <QTimer>
#include <algorithm>

namespace {

// Keys read at first; each further read doubles what is held.
constexpr int kFirstKeys = 128;
// Keys read per turn of the event loop, at least, once the first screen is shown.
constexpr int kKeysPerSlice = 16384;

size_t slotOf(qint64 rowId, size_t mask) {
    return static_cast<size_t>((static_cast<quint64>(rowId) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

} // namespace

QVariantList TTable::fileStamp() {
    if (!stamp_.IsValid())
        stamp_ = database_->Prepare(QStringLiteral(
            "SELECT total_changes(), (SELECT data_version FROM pragma_data_version), "
            "(SELECT schema_version FROM pragma_schema_version)"));
    stamp_.Reset();
    QVariantList stamp;
    if (stamp_.Step())
        for (int i = 0; i < 3; ++i)
            stamp << stamp_.Column(i);
    stamp_.Reset();
    return stamp;
}

void TTable::readKeys() {
    // What the keys are read from: this connection's writes, another
    // program's, the schema, and the rows this table shows.
    QVariantList bindings;
    keysStamp_ = fileStamp() << whereClause(&bindings) << bindings;
    keys_.clear();
    cache_.clear();
    allKeysRead_ = false;
    lastKeyValues_.clear();
    positionSlots_.clear();
    positionsValid_ = true;
    shownMasterValues_ = masterValues();
    masterShown_ = true;
}

QString TTable::keysAfterCondition(int firstParameter) const {
    // Rows after the last key read, term by term of the row order; null
    // sorts before every value. Built from the last term inwards.
    const int last = static_cast<int>(orderTerms_.size()) - 1;
    QString after;
    for (int i = last; i >= 0; --i) {
        const QString& e = orderTerms_[i].value;
        const QString p = QStringLiteral("?%1").arg(firstParameter + i);
        const QString beyond = orderTerms_[i].descending
                                   ? QStringLiteral("(%1 < %2 OR (%1 IS NULL AND %2 IS NOT NULL))")
                                   : QStringLiteral("(%1 > %2 OR (%1 IS NOT NULL AND %2 IS NULL))");
        after =
            i == last
                ? QStringLiteral("%1 > %2").arg(e, p)
                : QStringLiteral("(%1 OR (%2 IS %3 AND %4))").arg(beyond.arg(e, p), e, p, after);
    }
    return after;
}

void TTable::readMoreKeys(int count) {
    if (allKeysRead_)
        return;
    QVariantList bindings;
    QStringList conditions = whereConditions(&bindings);
    const QString where = conditions.join(QLatin1Char(' '));
    // A detail of no master row (inactive master, or a master row not yet stored) shows nothing.
    for (const QVariant& b : bindings)
        if (!b.isValid()) {
            allKeysRead_ = true;
            return;
        }
    // Each slice starts after the last key read (not at a count of rows, which
    // another program's delete would shift). The first term's own bound lets
    // the engine start inside its index.
    const bool first = lastKeyValues_.isEmpty();
    const bool bounded =
        !first && !orderTerms_.front().descending && !lastKeyValues_.front().isNull();
    const int variant = first ? 0 : bounded ? 2 : 1;
    Statement& read = readKeys_[variant];
    // A detail re-reads its keys at every move of its master: one statement serves them all.
    if (!read.IsValid() || where != readKeysWhere_[variant]) {
        const int firstKey = static_cast<int>(bindings.size()) + 2;
        if (!first)
            conditions << keysAfterCondition(firstKey);
        if (bounded)
            conditions << QStringLiteral("%1 >= ?%2").arg(orderTerms_.front().value).arg(firstKey);
        read = database_->Prepare(
            QStringLiteral("SELECT rowid FROM %1%2 ORDER BY %3 LIMIT ?%4")
                .arg(QuoteIdentifier(sqlName_),
                     conditions.isEmpty()
                         ? QString()
                         : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND ")),
                     orderBy_)
                .arg(bindings.size() + 1));
        readKeysWhere_[variant] = where;
    }
    read.Reset();
    for (int i = 0; i < bindings.size(); ++i)
        read.Bind(i + 1, bindings[i]);
    read.Bind(bindings.size() + 1, count);
    for (int i = 0; i < lastKeyValues_.size(); ++i)
        read.Bind(bindings.size() + 2 + i, lastKeyValues_[i]);
    int got = 0;
    qint64 lastRowId = -1;
    try {
        while (read.Step()) {
            ++got;
            const qint64 rowId = read.ColumnInt64(0);
            lastRowId = rowId;
            // A key listed already (the row moved behind the last key read)
            // is not listed twice.
            if (knownPosition(rowId) >= 0)
                continue;
            keys_.push_back(rowId);
            rememberPosition(static_cast<int>(keys_.size()) - 1);
        }
    } catch (...) {
        read.Reset();
        throw;
    }
    read.Reset();
    if (count < 0 || got < count) {
        allKeysRead_ = true;
        return;
    }
    // The next slice starts after the last row read: its terms, read once
    // rather than with every key.
    if (!readKeyValues_.IsValid()) {
        QStringList values;
        for (const OrderTerm& term : orderTerms_)
            values << term.value;
        readKeyValues_ = database_->Prepare(
            QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                .arg(values.join(QStringLiteral(", ")), QuoteIdentifier(sqlName_)));
    }
    readKeyValues_.Reset();
    readKeyValues_.Bind(1, lastRowId);
    QVariantList last;
    if (readKeyValues_.Step())
        for (int i = 0; i < static_cast<int>(orderTerms_.size()); ++i)
            last << readKeyValues_.Column(i);
    readKeyValues_.Reset();
    // A row gone since this slice was read: the next slice starts after the
    // previous one's last key again, and skips the keys listed already.
    if (!last.isEmpty())
        lastKeyValues_ = last;
    readRestLater();
}

void TTable::readRestLater() {
    if (restPending_)
        return;
    restPending_ = true;
    // The rest of the keys is read in short slices once the event loop runs,
    // so that the first screen shows at once and a search typed after it
    // finds every position known.
    QTimer::singleShot(0, this, [this] {
        restPending_ = false;
        if (!Active() || allKeysRead_)
            return;
        try {
            readMoreKeys(kKeysPerSlice);
        } catch (const Exception&) {
            // Reported by the next read that needs these keys.
        }
    });
}

void TTable::rememberPosition(int index) {
    if (!positionsValid_)
        return;
    if (positionSlots_.size() < 2 * keys_.size() + 2) {
        // Grown at half load: rebuilt from keys_, which already holds index.
        size_t size = 256;
        while (size < 4 * keys_.size())
            size *= 2;
        positionSlots_.assign(size, -1);
        for (int i = 0; i < static_cast<int>(keys_.size()); ++i) {
            size_t slot = slotOf(keys_[i], positionSlots_.size() - 1);
            while (positionSlots_[slot] >= 0)
                slot = (slot + 1) & (positionSlots_.size() - 1);
            positionSlots_[slot] = i;
        }
        return;
    }
    const size_t mask = positionSlots_.size() - 1;
    size_t slot = slotOf(keys_[index], mask);
    while (positionSlots_[slot] >= 0)
        slot = (slot + 1) & mask;
    positionSlots_[slot] = index;
}

int TTable::knownPosition(qint64 rowId) {
    if (!positionsValid_) {
        positionsValid_ = true;
        positionSlots_.clear();
        if (!keys_.empty())
            rememberPosition(0); // rebuilds them all
    }
    if (positionSlots_.empty())
        return -1;
    const size_t mask = positionSlots_.size() - 1;
    for (size_t slot = slotOf(rowId, mask); positionSlots_[slot] >= 0; slot = (slot + 1) & mask)
        if (keys_[positionSlots_[slot]] == rowId)
            return positionSlots_[slot];
    return -1;
}

int TTable::indexOfRowId(qint64 rowId) {
    for (;;) {
        const int at = knownPosition(rowId);
        if (at >= 0 || allKeysRead_)
            return at;
        readMoreKeys(std::max<int>(kFirstKeys, static_cast<int>(keys_.size())));
    }
}

int TTable::CursorRowCount() {
    readMoreKeys(-1);
    return static_cast<int>(keys_.size());
}

bool TTable::CursorHasRow(int index) {
    if (index < 0)
        return false;
    while (index >= static_cast<int>(keys_.size()) && !allKeysRead_)
        readMoreKeys(std::max({kFirstKeys, static_cast<int>(keys_.size()),
                               index + 1 - static_cast<int>(keys_.size())}));
    return index < static_cast<int>(keys_.size());
}

int TTable::CursorFetchedCount() const {
    return static_cast<int>(keys_.size());
}

int TTable::CursorRefresh(int index) {
    // Nothing written since the keys were read: they and the rows read hold.
    QVariantList bindings;
    if (keysStamp_ == (fileStamp() << whereClause(&bindings) << bindings))
        return index < 0 && CursorHasRow(0) ? 0 : index;
    const qint64 rowId = CursorHasRow(index) ? keys_[index] : -1;
    readKeys();
    int at = indexOfRowId(rowId);
    if (at >= 0)
        return at;
    const int count = CursorRowCount();
    return count == 0 ? -1 : std::min(std::max(index, 0), count - 1);
}
