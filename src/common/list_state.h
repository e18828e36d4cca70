#pragma once

#include "common/state.h"

#include <QFlags>
#include <QList>

#include <algorithm>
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
template <typename T>
class ListState : public ListSignals
{
public:
    explicit ListState(QObject *parent = nullptr) : ListSignals(parent) {}

    const QList<T> &value() const { return m_rows; }
    qsizetype size() const { return m_rows.size(); }
    const T &at(qsizetype index) const { return m_rows.at(index); }

    void insert(qsizetype at, QList<T> rows)
    {
        if (rows.isEmpty())
            return;
        const int count = int(rows.size());
        emit rowsAboutToBeInserted(int(at), count);
        if (m_rows.isEmpty()) {
            m_rows = std::move(rows);
        } else if (at == m_rows.size()) {
            m_rows.append(std::move(rows));
        } else {
            for (qsizetype i = 0; i < count; ++i)
                m_rows.insert(at + i, std::move(rows[i]));
        }
        m_dirty = true;
        emit rowsInserted(int(at), count);
    }
    void insert(qsizetype at, T row)
    {
        emit rowsAboutToBeInserted(int(at), 1);
        m_rows.insert(at, std::move(row));
        m_dirty = true;
        emit rowsInserted(int(at), 1);
    }

    void move(qsizetype from, qsizetype to)
    {
        if (from == to)
            return;
        emit rowsAboutToBeMoved(int(from), int(to));
        m_rows.move(from, to);
        m_dirty = true;
        emit rowsMoved(int(from), int(to));
    }

    // Changes the row at `at` in place with `edit` (a callable taking T&);
    // `what` says what it changes (nothing: no signal).
    template <typename Edit>
    void edit(qsizetype at, RowChanges what, Edit change)
    {
        change(m_rows[at]);
        changedRows(at, at, what);
    }
    // Replaces the row at `at` with a row that differs from it; `what` says
    // what a reader sees change (nothing: the value changes without a signal).
    void replace(qsizetype at, T row, RowChanges what)
    {
        m_rows[at] = std::move(row);
        m_dirty = true;
        changedRows(at, at, what);
    }
    // Edits every row `edit` changes (a callable taking T& and returning
    // whether it changed the row); neighbouring changed rows go out as one
    // range.
    template <typename Edit>
    void editEach(RowChanges what, Edit change)
    {
        qsizetype first = -1;
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (!change(m_rows[i])) {
                if (first >= 0)
                    changedRows(first, i - 1, what);
                first = -1;
                continue;
            }
            if (first < 0)
                first = i;
        }
        if (first >= 0)
            changedRows(first, m_rows.size() - 1, what);
    }

    void remove(qsizetype at, qsizetype count = 1)
    {
        if (count <= 0)
            return;
        emit rowsAboutToBeRemoved(int(at), int(count));
        m_rows.remove(at, count);
        m_dirty = true;
        emit rowsRemoved(int(at), int(count));
    }
    // Removes every row `drop` (a predicate on T) holds for, one run of
    // neighbouring rows at a time (from the end, so that the indexes of the
    // runs still to go hold).
    template <typename Drop>
    void removeIf(Drop drop)
    {
        qsizetype end = m_rows.size();
        while (end > 0) {
            while (end > 0 && !drop(std::as_const(m_rows).at(end - 1)))
                --end;
            qsizetype begin = end;
            while (begin > 0 && drop(std::as_const(m_rows).at(begin - 1)))
                --begin;
            remove(begin, end - begin);
            end = begin;
        }
    }

    // Replaces every row (no signal when the rows are the same).
    void reset(QList<T> rows)
    {
        if (rows == m_rows)
            return;
        emit listAboutToBeReset();
        m_rows = std::move(rows);
        m_dirty = true;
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
                         [&](qsizetype a, qsizetype b) { return less(m_rows.at(first + a), m_rows.at(first + b)); });
        std::vector<qsizetype> rank(static_cast<size_t>(n)); // current offset -> sorted position
        for (qsizetype p = 0; p < n; ++p)
            rank[size_t(order[size_t(p)])] = p;
        const std::vector<bool> stays = longestIncreasingRun(rank);
        // `at[o]`: the current offset of the row that was at offset o.
        std::vector<qsizetype> at(static_cast<size_t>(n));
        for (qsizetype i = 0; i < n; ++i)
            at[size_t(i)] = i;
        for (qsizetype p = 0; p < n; ++p) {
            const qsizetype o = order[size_t(p)];
            if (stays[size_t(o)])
                continue;
            const qsizetype from = at[size_t(o)];
            qsizetype to = 0;
            if (p > 0) {
                const qsizetype before = at[size_t(order[size_t(p - 1)])];
                to = before < from ? before + 1 : before;
            }
            if (from == to)
                continue;
            move(first + from, first + to);
            for (qsizetype &offset : at) {
                if (from < to && offset > from && offset <= to)
                    --offset;
                else if (to < from && offset >= to && offset < from)
                    ++offset;
            }
            at[size_t(o)] = to;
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
    void changedRows(qsizetype first, qsizetype last, RowChanges what)
    {
        if (!what)
            return;
        m_dirty = true;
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

    QList<T> m_rows;
    bool m_dirty = false;
};

} // namespace zelko
