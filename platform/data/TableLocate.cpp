// Finding the first row, in the table's order, whose field matches a key:
// one prepared statement per shape of search, and with an order led by the
// field without regard to case, ranges of its index to seek.
#include "platform/data/Table.h"

#include "platform/data/ColumnTypes.h"
#include "platform/data/Database.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

// Every character whose simple case folding is that of `c`, itself included.
std::vector<char32_t> caseVariants(char32_t c) {
    static const auto* const sharing = [] {
        auto* map = new std::unordered_map<char32_t, std::vector<char32_t>>;
        for (char32_t x = 0; x < 0x20000; ++x) {
            const char32_t folded = QChar::toCaseFolded(x);
            if (folded != x)
                (*map)[folded].push_back(x);
        }
        return map;
    }();
    const char32_t folded = QChar::toCaseFolded(c);
    std::vector<char32_t> out{folded};
    auto found = sharing->find(folded);
    if (found != sharing->end())
        out.insert(out.end(), found->second.begin(), found->second.end());
    return out;
}

// Bounds on the index order "column COLLATE NOCASE" (which lowers ASCII
// letters only) that together hold every value a key matches, in that order.
struct SeekRanges {
    std::vector<std::pair<QString, QString>> ranges;
    bool lastIncluded = false; // upper bounds are the last value, not past it
};

// Spellings of the key beyond this many are checked by the search condition,
// not sought one by one.
constexpr size_t kMostSpellings = 16;

SeekRanges SeekRangesOf(const QString& key, bool caseInsensitive, bool partial) {
    auto nocase = [](char32_t c) { return c < 128 ? char32_t(std::tolower(int(c))) : c; };
    std::vector<std::u32string> spellings{std::u32string()};
    bool cut = false;
    for (char32_t c : key.toUcs4()) {
        std::vector<char32_t> choices;
        for (char32_t v : caseInsensitive ? caseVariants(c) : std::vector<char32_t>{c})
            if (std::find(choices.begin(), choices.end(), nocase(v)) == choices.end())
                choices.push_back(nocase(v));
        if (spellings.size() * choices.size() > kMostSpellings) {
            cut = true;
            break;
        }
        std::vector<std::u32string> longer;
        for (const std::u32string& s : spellings)
            for (char32_t v : choices)
                longer.push_back(s + v);
        spellings.swap(longer);
    }
    SeekRanges seek;
    if (spellings.front().empty())
        return seek;
    std::sort(spellings.begin(), spellings.end());
    seek.lastIncluded = !partial && !cut;
    for (const std::u32string& s : spellings) {
        std::u32string past = s;
        if (!seek.lastIncluded) {
            if (past.back() >= 0x10FFFF)
                return SeekRanges();
            past.back() = past.back() == 0xD7FF ? 0xE000 : past.back() + 1;
        }
        seek.ranges.emplace_back(QString::fromStdU32String(s), QString::fromStdU32String(past));
    }
    return seek;
}

} // namespace

int TTable::CursorLocate(TField* field, const QVariant& key, TLocateOptions options) {
    QVariantList bindings;
    const QString where = whereClause(&bindings);
    for (const QVariant& b : bindings)
        if (!b.isValid())
            return -1;
    // The statement depends on the search's shape only, never on the key
    // value, so that each shape is prepared once.
    enum Shape {
        kText = 1,
        kEmpty = 2,
        kFolded = 4,
        kPrefix = 8,
        kNull = 16,
        kDay = 32,
        kRanges = 64,
        kLastIncluded = 128
    };
    int shape = 0;
    SeekRanges seek;
    if (field->IsTextual()) {
        shape |= kText;
        QString k = key.toString();
        if (k.isEmpty()) {
            shape |= kEmpty;
        } else {
            const bool ci = options & loCaseInsensitive;
            const bool partial = options & loPartialKey;
            if (ci)
                k = k.toCaseFolded();
            shape |= (ci ? kFolded : 0) | (partial ? kPrefix : 0);
            bindings << k;
            // With the order led by this column without regard to ASCII case,
            // each spelling the key allows is a range of the index to seek.
            if (nocaseOrderLeadBy(field)) {
                seek = SeekRangesOf(k, ci, partial);
                if (!seek.ranges.empty())
                    shape |= kRanges | (seek.lastIncluded ? kLastIncluded : 0);
            }
        }
    } else if (!key.isValid()) {
        shape |= kNull;
    } else if (field->DataType() == TFieldType::ftDate) {
        shape |= kDay;
        bindings << DateToIso(key.toDouble());
    } else {
        bindings << StorageValue(field->DataType(), key);
    }
    const QString shapeKey = QString::number(field->Index()) + QLatin1Char(':') +
                             QString::number(shape) + QLatin1Char(':') + where;
    auto cached = locateStatements_.find(shapeKey);
    if (cached == locateStatements_.end()) {
        const QString column = QuoteIdentifier(columnNames_[field->Index()]);
        const int keyAt = static_cast<int>(bindings.size()); // the key's parameter, when one
        QString condition;
        if (shape & kEmpty) {
            condition = QStringLiteral("(%1 IS NULL OR %1 = '')").arg(column);
        } else if (shape & kText) {
            const QString expr =
                shape & kFolded ? QStringLiteral("ulmaro_fold(%1)").arg(column) : column;
            condition =
                shape & kPrefix
                    ? QStringLiteral("substr(%1, 1, length(?%2)) = ?%2").arg(expr).arg(keyAt)
                    : QStringLiteral("%1 = ?%2").arg(expr).arg(keyAt);
            if (shape & kRanges)
                condition +=
                    QStringLiteral(" AND %1 >= ?%2 COLLATE NOCASE AND %1 %3 ?%4 "
                                   "COLLATE NOCASE")
                        .arg(column)
                        .arg(keyAt + 1)
                        .arg(shape & kLastIncluded ? QStringLiteral("<=") : QStringLiteral("<"))
                        .arg(keyAt + 2);
        } else if (shape & kNull) {
            condition = QStringLiteral("%1 IS NULL").arg(column);
        } else if (shape & kDay) {
            condition = QStringLiteral("substr(%1, 1, 10) = ?%2").arg(column).arg(keyAt);
        } else {
            condition = QStringLiteral("%1 = ?%2").arg(column).arg(keyAt);
        }
        const QString sql =
            QStringLiteral("SELECT %1, rowid FROM %2%3%4 ORDER BY %5 LIMIT 1")
                .arg(quotedColumns_, QuoteIdentifier(sqlName_), where,
                     (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) +
                         condition,
                     orderBy_);
        cached = locateStatements_.emplace(shapeKey, database_->Prepare(sql)).first;
    }
    Statement& find = cached->second;
    const int rowIdColumn = static_cast<int>(Fields().size());
    // The ranges are disjoint and in the table's order: the first that holds
    // a match holds the first match.
    const int tries = std::max<int>(1, static_cast<int>(seek.ranges.size()));
    for (int t = 0; t < tries; ++t) {
        find.Reset();
        for (int i = 0; i < bindings.size(); ++i)
            find.Bind(i + 1, bindings[i]);
        if (!seek.ranges.empty()) {
            find.Bind(bindings.size() + 1, seek.ranges[t].first);
            find.Bind(bindings.size() + 2, seek.ranges[t].second);
        }
        if (!find.Step())
            continue;
        const qint64 rowId = find.ColumnInt64(rowIdColumn);
        Record record = readRow(find);
        find.Reset();
        const int at = indexOfRowId(rowId);
        if (at >= 0)
            rememberRow(rowId, record);
        return at;
    }
    find.Reset();
    return -1;
}

bool TTable::nocaseOrderLeadBy(const TField* field) const {
    const QString column = QuoteIdentifier(columnNames_[field->Index()]);
    return !orderFields_.empty() && orderFields_.front() == field->Index() &&
           orderBy_.startsWith(column + QStringLiteral(" COLLATE NOCASE")) &&
           !orderBy_.startsWith(column + QStringLiteral(" COLLATE NOCASE DESC"));
}
