// The conversation list under "conversations changed" events: a list of N
// conversations receives 1,000 events of one conversation each (a new last
// message, so the row moves to the top), each published as the change it
// makes (the row changed and moved). Prints the cost per event as a ratio to
// copying the whole list once in the same run (what publishing a new list
// value would cost at the least: the copy replaces the previous value, which
// is released), for N = 10,000, and as its last line that ratio
// ("conversations ratio: 1.23"); the goal is at most 3. The ratio is the median over rounds that each
// time 1,000 events and then their baseline. N = 1,000 prints its costs only,
// so that growth with the list's length is visible.

#include "im/conversation/tim_session_service.h"
#include "im/message/tim_message_service.h"
#include "im/sdk/remote_im_sdk.h"
#include "im/tim_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <memory>

using namespace zelko;

namespace {

constexpr int kEvents = 1000;
constexpr int kRounds = 9;
constexpr int kCopies = 31;

ImConversation conversation(int i, qint64 timestamp)
{
    ImConversation c;
    c.conversationID = QStringLiteral("c2c_user%1").arg(i);
    c.type = ImConversationType::C2C;
    c.userID = QStringLiteral("user%1").arg(i);
    c.showName = QStringLiteral("用户 %1").arg(i);
    c.faceUrl = QStringLiteral("http://127.0.0.1/avatar/%1.png").arg(i);
    c.unreadCount = i % 7;
    ImMessage last;
    last.msgID = QStringLiteral("msg-%1-%2").arg(i).arg(timestamp);
    last.timestamp = timestamp;
    last.sender = c.userID;
    last.userID = c.userID;
    last.elemType = ImElemType::Text;
    last.textElem = ImTextElem{QStringLiteral("今天下午三点开会，记得带上材料 %1").arg(i)};
    c.lastMessage = last;
    return c;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

struct Figures
{
    double eventUs = 0;    // one event
    double copyUs = 0;     // a copy of the list replacing the previous value
    double bareCopyUs = 0; // the copy alone
    double ratio = 0;      // median over the rounds of event / copy replacing the previous value
};

Figures measure(int size)
{
    RemoteImSdk sdk(RemoteImSdk::Options{QUrl(QStringLiteral("ws://127.0.0.1:9/im")), 1000, 100, 1000});
    State<std::optional<ImConversation>> current;
    State<QMap<QString, ImUserStatus>> statuses;
    State<std::optional<ImMessage>> reply;
    TimService tim(sdk, TimService::Options{});
    TimSessionService sessions(sdk, tim, current, statuses, TimSessionService::Options{});
    TimMessageService messages(sdk, tim, current, reply, sessions, TimMessageService::Options{});

    QList<ImConversation> all;
    for (int i = 0; i < size; ++i)
        all.append(conversation(i, 1'700'000'000 + i));
    sessions.onConversationChanged(all);

    QRandomGenerator random(7);
    qint64 clock = 1'800'000'000;
    QList<double> eventCosts;
    QList<double> copyCosts;
    QList<double> bareCopyCosts;
    QList<double> ratios;
    // A copy of its own: sharing the holder's rows would make its next change copy them.
    const QList<ZelkoConversation> &held = sessions.sessionListProvider().value();
    QList<ZelkoConversation> published(held.cbegin(), held.cend());
    // Rounds of events, each followed by its baseline, so that the machine's
    // drift between rounds cancels out in the ratio.
    for (int round = 0; round < kRounds; ++round) {
        QList<ImConversation> events;
        for (int e = 0; e < kEvents; ++e)
            events.append(conversation(int(random.bounded(size)), ++clock));
        QElapsedTimer timer;
        timer.start();
        for (const ImConversation &changed : std::as_const(events))
            sessions.onConversationChanged({changed});
        const double eventUs = double(timer.nsecsElapsed()) / 1000.0 / kEvents;

        // Publishing a new value: a copy of every row replaces the previous
        // value (which is released), as a state holder does.
        const QList<ZelkoConversation> &shown = sessions.sessionListProvider().value();
        QList<double> roundCopies;
        for (int i = 0; i < kCopies; ++i) {
            QElapsedTimer copyTimer;
            copyTimer.start();
            QList<ZelkoConversation> copy(shown.cbegin(), shown.cend());
            bareCopyCosts.append(double(copyTimer.nsecsElapsed()) / 1000.0);
            published = std::move(copy);
            roundCopies.append(double(copyTimer.nsecsElapsed()) / 1000.0);
        }
        eventCosts.append(eventUs);
        copyCosts.append(roundCopies);
        ratios.append(eventUs / median(roundCopies));
    }
    return {median(eventCosts), median(copyCosts), median(bareCopyCosts), median(ratios)};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // "--size N" measures only that size (for profiling).
    QList<int> sizes{1000, 10000};
    const qsizetype at = app.arguments().indexOf(QStringLiteral("--size"));
    if (at >= 0 && at + 1 < app.arguments().size())
        sizes = {app.arguments().at(at + 1).toInt()};
    constexpr int kGoalSize = 10000; // the size the goal is set for
    double worst = 0;
    for (int size : std::as_const(sizes)) {
        const Figures f = measure(size);
        out << QStringLiteral("%1 conversations: %2 us per event; publishing a copy of the list %3 us "
                              "(the copy alone %4 us)")
                   .arg(size)
                   .arg(f.eventUs, 0, 'f', 1)
                   .arg(f.copyUs, 0, 'f', 1)
                   .arg(f.bareCopyUs, 0, 'f', 1);
        if (size == kGoalSize || sizes.size() == 1) {
            worst = std::max(worst, f.ratio);
            out << QStringLiteral("; ratio %1 (to the copy alone %2)")
                       .arg(f.ratio, 0, 'f', 2)
                       .arg(f.eventUs / f.bareCopyUs, 0, 'f', 2);
        }
        out << '\n';
    }
    out << QStringLiteral("conversations ratio: %1").arg(worst, 0, 'f', 2) << '\n';
    return 0;
}
