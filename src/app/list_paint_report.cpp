/*
 * Times the first paint of a list that has rows, through an event filter that removes and deletes
 * itself after one report. Paints of a list with no model or no rows leave it waiting.
 */
#include "app/list_paint_report.h"

#include <QAbstractItemView>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTimer>

#include <cstdio>

namespace zelko {

void ListPaintReport::watch(QAbstractItemView &list)
{
    static bool watched = false;
    if (watched || !qEnvironmentVariableIsSet(kEnvironmentVariable))
        return;
    watched = true;
    // Item views paint on their viewport, which also owns the filter and deletes it if no such
    // paint comes.
    list.viewport()->installEventFilter(new ListPaintReport(list));
}

ListPaintReport::ListPaintReport(QAbstractItemView &list) : QObject(list.viewport()), m_list(list) {}

bool ListPaintReport::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && m_list.model() && m_list.model()->rowCount() > 0) {
        const int rows = m_list.model()->rowCount();
        // The row count is captured by value because this object may be gone when the timer fires.
        watched->removeEventFilter(this);
        // Queued: the paint this event starts is flushed by then.
        QTimer::singleShot(0, watched, [rows] {
            std::fprintf(stderr, "conversation list painted with %d rows at %lld ns\n", rows,
                         qint64(QDeadlineTimer::current().deadlineNSecs()));
            std::fflush(stderr);
        });
        deleteLater();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zelko
