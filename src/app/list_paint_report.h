#pragma once

#include <QObject>

class QAbstractItemView;

namespace zelko {

// For the home-ready benchmark: with ZELKO_REPORT_LIST_PAINT set in the
// environment, the client prints once on stderr, when the conversation list
// has painted with its rows (after the frame is out),
//
//   conversation list painted with <rows> rows at <ns> ns
//
// on the system's monotonic clock (as the start-up benchmark's "first frame"
// line). Without the variable nothing is watched.
class ListPaintReport : public QObject
{
public:
    static constexpr const char *kEnvironmentVariable = "ZELKO_REPORT_LIST_PAINT";

    // Watches `list` when the environment asks for the report (only the first
    // list of the run: a list built after a logout and login is not timed).
    static void watch(QAbstractItemView &list);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ListPaintReport(QAbstractItemView &list);

    QAbstractItemView &m_list;
};

} // namespace zelko
