#pragma once

#include "common/state.h"

#include <QFlags>
#include <QList>

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace zelko {

// What changed in a row of a list; each list uses the aspects its rows have.
enum class RowAspect : quint32 {
    Identity = 1u << 0,  // the key a row is known by (a renamed folder's ID)
    Name = 1u << 1,      // the shown name
    Summary = 1u << 2,   // a conversation's last message (its summary line and time)
    Unread = 1u << 3,
    Mention = 1u << 4,
    Muted = 1u << 5,
    Pinned = 1u << 6,
    Status = 1u << 7,    // the peer's online status
    Avatar = 1u << 8,
    Members = 1u << 9,   // a folder's members and its latest member's name
    Message = 1u << 10,  // a message row's message (sent, revoked, edited)
    Selection = 1u << 11, // ticked in multi-select
    TimeLabel = 1u << 12, // a message row's time separator
    Quote = 1u << 13,    // a reply's quoted message
    FileState = 1u << 14, // a file message's download state
};
Q_DECLARE_FLAGS(RowChanges, RowAspect)
Q_DECLARE_OPERATORS_FOR_FLAGS(RowChanges)

// The signal half of a list holder (QObject cannot be a template).
//
// A list holder publishes each change of its rows as it makes it, typed:
// rows inserted, one row moved, rows changed (with what changed), rows
// removed, or the whole list replaced. Structural changes are announced
// before they are made (`...AboutTo...`, the rows are still as they were) and
// reported after (the value shows them): a view that shows the rows (a Qt
// model) maps each pair onto its own begin/end signals and reads the value,
// nothing is copied. `changed()` tells whole-value readers, once per
// publication, that the value changed.
class ListSignals : public StateSignals
{
    Q_OBJECT
public:
    using StateSignals::StateSignals;

signals:
    void rowsAboutToBeInserted(int at, int count);
    void rowsInserted(int at, int count);
    // After the move the row is at `to` (as QList::move).
    void rowsAboutToBeMoved(int from, int to);
    void rowsMoved(int from, int to);
    void rowsChanged(int first, int last, zelko::RowChanges what);
    void rowsAboutToBeRemoved(int at, int count);
    void rowsRemoved(int at, int count);
    void listAboutToBeReset();
    void listReset();
};

// A list holder over rows of type T (see ListSignals). The typed signals go
// out as each change is made; `publish` then emits `changed()` once when
// anything changed since the last publication.
//
// Rows are held one by one, so that inserting, moving or removing a row
// shifts pointers, not records (rows are large). Readers of single rows use
// `size` and `at`; `value` gives the whole list as a QList, made on the first
// read after a change (a reference to it reads the rows as they were at the
// last call of `value`).
template <typename T>
class ListState : public ListSignals
{
public:
    explicit ListState(QObject *parent = nullptr) : ListSignals(parent) {}

    const QList<T> &value() const
    {
        if (m_stale) {
            m_value.clear();
            m_value.reserve(qsizetype(m_rows.size()));
            for (const auto &row : m_rows)
                m_value.append(*row);
            m_stale = false;
        }
        return m_value;
    }
    qsizetype size() const { return qsizetype(m_rows.size()); }
    const T &at(qsizetype index) const { return *m_rows[size_t(index)]; }

    void insert(qsizetype at, QList<T> rows)
    {
        if (rows.isEmpty())
            return;
        const int count = int(rows.size());
        emit rowsAboutToBeInserted(int(at), count);
        Rows held = heldRows(std::move(rows));
        m_rows.insert(m_rows.begin() + at, std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()));
        touched();
        emit rowsInserted(int(at), count);
    }
    void insert(qsizetype at, T row)
    {
        emit rowsAboutToBeInserted(int(at), 1);
        m_rows.insert(m_rows.begin() + at, std::make_unique<T>(std::move(row)));
        touched();
        emit rowsInserted(int(at), 1);
    }

    void move(qsizetype from, qsizetype to)
    {
        if (from == to)
            return;
        emit rowsAboutToBeMoved(int(from), int(to));
        const auto first = m_rows.begin();
        if (from < to)
            std::rotate(first + from, first + from + 1, first + to + 1);
        else
            std::rotate(first + to, first + from, first + from + 1);
        touched();
        emit rowsMoved(int(from), int(to));
    }

    // Changes the row at `at` in place with `edit` (a callable taking T&);
    // `what` says what it changes (nothing: no signal).
    template <typename Edit>
    void edit(qsizetype at, RowChanges what, Edit change)
    {
        change(*m_rows[size_t(at)]);
        changedRows(at, at, what);
    }
    // Replaces the row at `at` with a row that differs from it; `what` says
    // what a reader sees change (nothing: the value changes without a signal).
    void replace(qsizetype at, T row, RowChanges what)
    {
        *m_rows[size_t(at)] = std::move(row);
        touched();
        changedRows(at, at, what);
    }
    // Edits every row `edit` changes (a callable taking T& and returning
    // whether it changed the row); neighbouring changed rows go out as one
    // range.
    template <typename Edit>
    void editEach(RowChanges what, Edit change)
    {
        qsizetype first = -1;
        for (qsizetype i = 0; i < size(); ++i) {
            if (!change(*m_rows[size_t(i)])) {
                if (first >= 0)
                    changedRows(first, i - 1, what);
                first = -1;
                continue;
            }
            if (first < 0)
                first = i;
        }
        if (first >= 0)
            changedRows(first, size() - 1, what);
    }

    void remove(qsizetype at, qsizetype count = 1)
    {
        if (count <= 0)
            return;
        emit rowsAboutToBeRemoved(int(at), int(count));
        m_rows.erase(m_rows.begin() + at, m_rows.begin() + at + count);
        touched();
        emit rowsRemoved(int(at), int(count));
    }
    // Removes every row `drop` (a predicate on T) holds for, one run of
    // neighbouring rows at a time (from the end, so that the indexes of the
    // runs still to go hold).
    template <typename Drop>
    void removeIf(Drop drop)
    {
        qsizetype end = size();
        while (end > 0) {
            while (end > 0 && !drop(at(end - 1)))
                --end;
            qsizetype begin = end;
            while (begin > 0 && drop(at(begin - 1)))
                --begin;
            remove(begin, end - begin);
            end = begin;
        }
    }

    // Replaces every row (no signal when the rows are the same).
    void reset(QList<T> rows)
    {
        const bool same = qsizetype(rows.size()) == size()
            && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
                          [](const T &row, const std::unique_ptr<T> &held) { return row == *held; });
        if (same)
            return;
        emit listAboutToBeReset();
        m_rows = heldRows(std::move(rows));
        touched();
        emit listReset();
    }

    // Sorts the rows [first, last) stably by `less`, moving only the rows
    // out of order: the longest run of rows already in their sorted order
    // stays, each other row moves once, next to its sorted neighbour.
    template <typename Less>
    void sortRange(qsizetype first, qsizetype last, Less less)
    {
        const qsizetype n = last - first;
        if (n < 2)
            return;
        std::vector<qsizetype> order(static_cast<size_t>(n)); // sorted position -> current offset
        for (qsizetype i = 0; i < n; ++i)
            order[size_t(i)] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return less(at(first + a), at(first + b)); });
        std::vector<qsizetype> rank(static_cast<size_t>(n)); // current offset -> sorted position
        for (qsizetype p = 0; p < n; ++p)
            rank[size_t(order[size_t(p)])] = p;
        const std::vector<bool> stays = longestIncreasingRun(rank);
        // `offset[o]`: the current offset of the row that was at offset o.
        std::vector<qsizetype> offset(static_cast<size_t>(n));
        for (qsizetype i = 0; i < n; ++i)
            offset[size_t(i)] = i;
        for (qsizetype p = 0; p < n; ++p) {
            const qsizetype o = order[size_t(p)];
            if (stays[size_t(o)])
                continue;
            const qsizetype from = offset[size_t(o)];
            qsizetype to = 0;
            if (p > 0) {
                const qsizetype before = offset[size_t(order[size_t(p - 1)])];
                to = before < from ? before + 1 : before;
            }
            if (from == to)
                continue;
            move(first + from, first + to);
            for (qsizetype &current : offset) {
                if (from < to && current > from && current <= to)
                    --current;
                else if (to < from && current >= to && current < from)
                    ++current;
            }
            offset[size_t(o)] = to;
        }
    }

    // Emits `changed()` when anything changed since the last publication.
    void publish()
    {
        if (!m_dirty)
            return;
        m_dirty = false;
        emit changed();
    }

private:
    using Rows = std::vector<std::unique_ptr<T>>;

    static Rows heldRows(QList<T> rows)
    {
        Rows held;
        held.reserve(size_t(rows.size()));
        for (T &row : rows)
            held.push_back(std::make_unique<T>(std::move(row)));
        return held;
    }

    void touched()
    {
        m_dirty = true;
        m_stale = true;
    }

    void changedRows(qsizetype first, qsizetype last, RowChanges what)
    {
        if (!what)
            return;
        touched();
        emit rowsChanged(int(first), int(last), what);
    }

    // Marks the entries of a longest strictly increasing subsequence.
    static std::vector<bool> longestIncreasingRun(const std::vector<qsizetype> &values)
    {
        const size_t n = values.size();
        std::vector<size_t> tails;      // index of the smallest tail of each length
        std::vector<qsizetype> previous(n, -1);
        for (size_t i = 0; i < n; ++i) {
            const auto pos = std::lower_bound(tails.begin(), tails.end(), values[i],
                                              [&](size_t t, qsizetype v) { return values[t] < v; });
            if (pos != tails.begin())
                previous[i] = qsizetype(*(pos - 1));
            if (pos == tails.end())
                tails.push_back(i);
            else
                *pos = i;
        }
        std::vector<bool> marked(n, false);
        for (qsizetype i = tails.empty() ? -1 : qsizetype(tails.back()); i >= 0; i = previous[size_t(i)])
            marked[size_t(i)] = true;
        return marked;
    }

    Rows m_rows;
    bool m_dirty = false;            // changed since the last publication
    mutable QList<T> m_value;        // the rows as a list, as of the last `value`
    mutable bool m_stale = false;    // m_value is older than the rows
};

} // namespace zelko
