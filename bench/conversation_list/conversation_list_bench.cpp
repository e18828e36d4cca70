// The conversation list screen with 10,000 conversations, against a plain
// QListView over a QStringListModel of the same 10,000 names, measured in
// the same run:
//
// The baseline view is told that its rows have one height, as ours is.
//
// - first paint: building the model and its view, showing it (240 x 700)
//   and painting its first frame;
// - one row update with a re-sort: one conversation received a message (new
//   summary, time and unread count): the conversation list's rows change its
//   row and move it to the top, which the model passes on to the view, and
//   the view repaints; the baseline sets the row's text and moves it to the
//   top, then repaints.
//
// Each is timed in alternating rounds; the ratio is the median of the
// per-round ratios. Also prints the memory per conversation (resident size
// growth while the rows, their model and view are built, divided by the
// count). The last line is the worse of the two time ratios
// ("conversation list ratio: 1.23"); the goal is at most 3 on time and under
// 2 KB per conversation. QT_QPA_PLATFORM defaults to "offscreen".

#include "im/conversation/session_rows.h"
#include "im/records/conversation_rows.h"
#include "platform/file_cache.h"
#include "ui/conversations/conversation_list_model.h"
#include "ui/conversations/conversation_list_view.h"
#include "ui/media/avatar_cache.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>

using namespace zelko;

namespace {

constexpr int kCount = 10000;
constexpr int kPaintRounds = 9;
constexpr int kUpdateRounds = 41;

ImConversation conversation(int i, qint64 timestamp, int unread)
{
    ImConversation c;
    const bool group = i % 5 == 0;
    c.type = group ? ImConversationType::Group : ImConversationType::C2C;
    if (group) {
        c.groupID = QStringLiteral("group%1").arg(i);
        c.conversationID = ConversationId::group(c.groupID);
    } else {
        c.userID = QStringLiteral("user%1").arg(i);
        c.conversationID = ConversationId::c2c(c.userID);
    }
    c.showName = QStringLiteral("用户 %1").arg(i);
    c.unreadCount = unread;
    ImMessage last;
    last.msgID = QStringLiteral("msg-%1-%2").arg(i).arg(timestamp);
    last.timestamp = timestamp;
    last.sender = c.userID;
    last.userID = c.userID;
    last.groupID = c.groupID;
    last.elemType = ImElemType::Text;
    last.textElem = ImTextElem{QStringLiteral("今天下午三点开会，记得带上材料 %1").arg(i)};
    c.lastMessage = last;
    return c;
}

// Rows `first`.. of the list, `count` of them, most recent first.
QList<ZelkoConversation> rowsOf(qint64 base, int first = 0, int count = kCount)
{
    QList<ZelkoConversation> list;
    list.reserve(count);
    for (int i = first; i < first + count; ++i) {
        ZelkoConversation row;
        row.conversation = conversation(i, base - i, i % 7);
        list.append(row);
    }
    return list;
}

QStringList names()
{
    QStringList list;
    list.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        list.append(QStringLiteral("用户 %1").arg(i));
    return list;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : 0;
}

// The baseline is a plain QListView told that its rows are of one height,
// as the conversation list is (without it, a plain view measures all 10,000
// rows on every layout and the comparison says nothing).
void plainSetup(QListView &view, QStringListModel &model)
{
    view.setUniformItemSizes(true);
    view.setModel(&model);
}

void paintNow(QListView &view)
{
    view.resize(240, 700);
    view.show();
    QApplication::processEvents();
    view.viewport()->repaint();
}

struct Screen
{
    std::unique_ptr<ConversationListModel> model;
    std::unique_ptr<ConversationListView> view;
};

// The conversation list's rows in their holder, as the conversation service keeps them.
struct Shown
{
    explicit Shown(QList<ZelkoConversation> list) { rows.assign({}, std::move(list)); }
    // The rows of `rowsOf(base)`, given to the holder a few at a time (as
    // built, in order), so that no second copy of them all is ever made.
    explicit Shown(qint64 base)
    {
        constexpr int kStep = 500;
        for (int first = 0; first < kCount; first += kStep)
            list.insert(list.size(), rowsOf(base, first, std::min(kStep, kCount - first)));
    }
    SessionListNotifier list;
    SessionRows rows{list};
};

Screen buildScreen(AvatarCache &avatars, const SessionListNotifier &list)
{
    Screen screen;
    screen.model = std::make_unique<ConversationListModel>([](const ImConversation &c) { return c.showName; });
    screen.model->setSource(list);
    screen.view = std::make_unique<ConversationListView>(*screen.model, avatars);
    screen.view->setDragAndDrop(true);
    paintNow(*screen.view);
    return screen;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    FileCache files(FileCache::kHeadManager, dir.path());
    AvatarCache avatars(files);

    // Warm-up: fonts, styles and the paint engine are loaded once for both.
    {
        QStringListModel warmModel(names().mid(0, 100));
        QListView warmView;
        plainSetup(warmView, warmModel);
        paintNow(warmView);
        Shown few(rowsOf(1'700'000'000).mid(0, 100));
        Screen warm = buildScreen(avatars, few.list);
    }

    // Memory: the rows as published, then the model and the view over them.
    const qint64 before = residentBytes();
    auto shown = std::make_unique<Shown>(1'700'000'000);
    const qint64 withRows = residentBytes();
    Screen screen = buildScreen(avatars, shown->list);
    const qint64 withScreen = residentBytes();

    // First paint.
    QList<double> paintRatios, paintMs, basePaintMs;
    const QStringList nameList = names();
    for (int round = 0; round < kPaintRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        {
            Screen fresh = buildScreen(avatars, shown->list);
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            paintMs.append(ms);
        }
        timer.restart();
        {
            QStringListModel model(nameList);
            QListView view;
            plainSetup(view, model);
            paintNow(view);
            basePaintMs.append(double(timer.nsecsElapsed()) / 1e6);
        }
        paintRatios.append(paintMs.last() / basePaintMs.last());
    }

    // One row update with a re-sort: a conversation from the middle receives
    // a message and moves to the top.
    QStringListModel baseModel(nameList);
    QListView baseView;
    plainSetup(baseView, baseModel);
    paintNow(baseView);
    QList<double> updateRatios, updateUs, baseUpdateUs;
    qint64 clock = 1'800'000'000;
    for (int round = 0; round < kUpdateRounds; ++round) {
        const int from = kCount / 2 + round;
        ZelkoConversation moved = shown->list.at(from);
        ImConversation &c = moved.conversation;
        c.unreadCount += 1;
        c.lastMessage->timestamp = ++clock;
        c.lastMessage->msgID = QStringLiteral("msg-%1").arg(clock);
        c.lastMessage->textElem = ImTextElem{QStringLiteral("今天下午三点开会 %1").arg(clock)};

        QElapsedTimer timer;
        timer.start();
        shown->rows.place(std::move(moved));
        shown->list.publish();
        screen.view->viewport()->repaint();
        updateUs.append(double(timer.nsecsElapsed()) / 1e3);

        timer.restart();
        baseModel.setData(baseModel.index(from), QStringLiteral("用户 %1 新消息").arg(from));
        baseModel.moveRows({}, from, 1, {}, 0);
        baseView.viewport()->repaint();
        baseUpdateUs.append(double(timer.nsecsElapsed()) / 1e3);
        updateRatios.append(updateUs.last() / baseUpdateUs.last());
    }

    const double paintRatio = median(paintRatios);
    const double updateRatio = median(updateRatios);
    const double rowsPer = double(withRows - before) / kCount;
    const double screenPer = double(withScreen - withRows) / kCount;
    out << QStringLiteral("first paint of %1 conversations: %2 ms; plain list %3 ms; ratio %4\n")
               .arg(kCount)
               .arg(median(paintMs), 0, 'f', 2)
               .arg(median(basePaintMs), 0, 'f', 2)
               .arg(paintRatio, 0, 'f', 2);
    out << QStringLiteral("one row update with a re-sort: %1 us; plain list %2 us; ratio %3\n")
               .arg(median(updateUs), 0, 'f', 1)
               .arg(median(baseUpdateUs), 0, 'f', 1)
               .arg(updateRatio, 0, 'f', 2);
    out << QStringLiteral("memory per conversation: %1 bytes (rows as published %2, model and view %3)\n")
               .arg(rowsPer + screenPer, 0, 'f', 0)
               .arg(rowsPer, 0, 'f', 0)
               .arg(screenPer, 0, 'f', 0);
    out << QStringLiteral("conversation list ratio: %1").arg(std::max(paintRatio, updateRatio), 0, 'f', 2) << '\n';
    return 0;
}
