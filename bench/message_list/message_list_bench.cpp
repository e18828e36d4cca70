// The chat window's message list with 10,000 loaded text messages of mixed
// lengths, with emoji and links, against a plain QListView with the default
// delegate over a QStringListModel of the same texts, in the same run:
//
// - first paint: building the model and the view over the loaded rows,
//   showing it (640 x 700) at the newest message and painting the first frame;
// - scrolling page by page (by pixels, both lists) from the newest message to
//   the oldest, painting each page. Message rows wrap inside bubbles and the
//   plain rows are one line each, so the message list has several times the
//   pages; the time per page (what a user feels) is printed too.
//
// Each is timed in alternating rounds; the ratio is the median of the
// per-round ratios. Also prints the memory per message (resident size growth
// while the rows, then their model and view, are built and scrolled through,
// divided by the count) against the plain list's. The last line is the worse
// of the two time ratios ("message list ratio: 1.23"); the goal is at most 3
// on time and under 4 KB per text message. QT_QPA_PLATFORM defaults to
// "offscreen".

#include "im/conversation/tim_session_service.h"
#include "im/message/tim_message_service.h"
#include "im/sdk/remote_im_sdk.h"
#include "im/tim_service.h"
#include "ui/chat/message_list/message_list_model.h"
#include "ui/chat/message_list/message_list_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextStream>

#include <algorithm>
#include <memory>

using namespace zelko;

namespace {

constexpr int kCount = 10000;
constexpr int kPaintRounds = 5;
constexpr int kScrollRounds = 3;

const QStringList kWords{QStringLiteral("今天"), QStringLiteral("下午三点"), QStringLiteral("开会"),
                         QStringLiteral("meeting"), QStringLiteral("notes"), QStringLiteral("[TUIEmoji_Smile]"),
                         QStringLiteral("记得带上材料"), QStringLiteral("https://example.com/doc?id=42"),
                         QStringLiteral("[TUIEmoji_Like]"), QStringLiteral("好的"), QStringLiteral("thanks"),
                         QStringLiteral("没问题，我来安排")};

// Mixed lengths: mostly short, some paragraphs, a few long texts.
QString textOf(int i)
{
    const int words = i % 10 == 0 ? 120 : (i % 3 == 0 ? 25 : 1 + i % 7);
    QString text;
    for (int w = 0; w < words; ++w)
        text += kWords.at((i * 7 + w * 3) % kWords.size()) + u' ';
    return text.trimmed();
}

QList<ImMessage> messages()
{
    QList<ImMessage> list; // newest first
    list.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        ImMessage m;
        m.msgID = QStringLiteral("msg-%1").arg(i);
        m.timestamp = 1'700'000'000 - i * 45;
        m.sender = i % 2 ? QStringLiteral("me") : QStringLiteral("peer");
        m.nickName = m.sender;
        m.userID = QStringLiteral("peer");
        m.elemType = ImElemType::Text;
        m.textElem = ImTextElem{textOf(i)};
        list.append(m);
    }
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

// The message service over an SDK that never connects: it holds the rows.
struct Service
{
    Service()
        : sdk(RemoteImSdk::Options{QUrl(QStringLiteral("ws://127.0.0.1:9/im")), 8000, 100, 1000}),
          tim(sdk, TimService::Options{}),
          sessions(sdk, tim, current, userStatus, TimSessionService::Options{}),
          messages(std::make_unique<TimMessageService>(sdk, tim, current, reply, sessions, TimMessageService::Options{}))
    {
    }
    RemoteImSdk sdk;
    State<std::optional<ImConversation>> current;
    State<QMap<QString, ImUserStatus>> userStatus;
    State<std::optional<ImMessage>> reply;
    TimService tim;
    TimSessionService sessions;
    std::unique_ptr<TimMessageService> messages;
};

void paintNow(QListView &view)
{
    view.resize(640, 700);
    view.show();
    QApplication::processEvents();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    view.viewport()->repaint();
}

// Returns the number of pages painted.
int scrollToOldest(QListView &view)
{
    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(bar->maximum());
    int pages = 0;
    while (bar->value() > 0) {
        bar->setValue(bar->value() - view.viewport()->height());
        view.viewport()->repaint();
        ++pages;
    }
    return pages;
}

struct Screen
{
    std::unique_ptr<MessageListModel> model;
    std::unique_ptr<MessageListView> view;
};

Screen buildScreen(Service &service, State<std::optional<QString>> &highlight)
{
    Screen screen;
    screen.model = std::make_unique<MessageListModel>(service.messages->messageListProvider(), highlight);
    screen.model->setSelfUserId(QStringLiteral("me"));
    screen.view = std::make_unique<MessageListView>(*screen.model, *service.messages);
    screen.view->setFacts({QStringLiteral("me"), false, false});
    paintNow(*screen.view);
    return screen;
}

struct Plain
{
    // Scrolled by pixels like the message list (by default a QListView
    // scrolls by rows, and a "page" would be 700 rows).
    explicit Plain(const QStringList &texts) : model(texts)
    {
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setModel(&model);
    }
    QStringListModel model;
    QListView view;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    State<std::optional<QString>> highlight;

    const QList<ImMessage> loaded = messages();
    QStringList texts; // oldest first, as both lists show them
    for (auto it = loaded.crbegin(); it != loaded.crend(); ++it)
        texts.append(it->textElem->text);

    // Warm-up: fonts, emoji pictures, styles and the paint engine, once for both.
    {
        Service warm;
        warm.messages->messageListProvider().initMessageList(loaded.mid(0, 200));
        Screen screen = buildScreen(warm, highlight);
        scrollToOldest(*screen.view);
        Plain plain(texts.mid(0, 200));
        paintNow(plain.view);
    }

    // Memory: the plain list over the texts, then the rows as the service
    // holds them, then our model and view over them, scrolled through.
    qint64 mark = residentBytes();
    auto plainList = std::make_unique<Plain>(texts);
    paintNow(plainList->view);
    scrollToOldest(plainList->view);
    const qint64 plainBytes = residentBytes() - mark;
    plainList.reset();

    Service service;
    mark = residentBytes();
    service.messages->messageListProvider().initMessageList(loaded);
    const qint64 rowBytes = residentBytes() - mark;
    mark = residentBytes();
    std::optional<Screen> kept = buildScreen(service, highlight);
    scrollToOldest(*kept->view);
    const qint64 screenBytes = residentBytes() - mark;
    const qsizetype cacheBytes = kept->view->rowDelegate().cacheBytes();
    kept.reset();

    QList<double> paintRatios, paintMs, basePaintMs;
    for (int round = 0; round < kPaintRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        {
            Screen fresh = buildScreen(service, highlight);
            paintMs.append(double(timer.nsecsElapsed()) / 1e6);
        }
        timer.restart();
        {
            Plain plain(texts);
            paintNow(plain.view);
            basePaintMs.append(double(timer.nsecsElapsed()) / 1e6);
        }
        paintRatios.append(paintMs.last() / basePaintMs.last());
    }

    QList<double> scrollRatios, scrollMs, baseScrollMs;
    int pages = 0, basePages = 0;
    Screen screen = buildScreen(service, highlight);
    Plain plain(texts);
    paintNow(plain.view);
    for (int round = 0; round < kScrollRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        pages = scrollToOldest(*screen.view);
        scrollMs.append(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        basePages = scrollToOldest(plain.view);
        baseScrollMs.append(double(timer.nsecsElapsed()) / 1e6);
        scrollRatios.append(scrollMs.last() / baseScrollMs.last());
    }

    const double paintRatio = median(paintRatios);
    const double scrollRatio = median(scrollRatios);
    out << QStringLiteral("first paint of %1 messages: %2 ms; plain list %3 ms; ratio %4\n")
               .arg(kCount)
               .arg(median(paintMs), 0, 'f', 2)
               .arg(median(basePaintMs), 0, 'f', 2)
               .arg(paintRatio, 0, 'f', 2);
    out << QStringLiteral("scrolling page by page, newest to oldest: %1 ms for %2 pages (%3 ms a page); plain list "
                          "%4 ms for %5 pages (%6 ms a page); ratio %7\n")
               .arg(median(scrollMs), 0, 'f', 1)
               .arg(pages)
               .arg(median(scrollMs) / std::max(1, pages), 0, 'f', 2)
               .arg(median(baseScrollMs), 0, 'f', 1)
               .arg(basePages)
               .arg(median(baseScrollMs) / std::max(1, basePages), 0, 'f', 2)
               .arg(scrollRatio, 0, 'f', 2);
    out << QStringLiteral("memory per message: %1 bytes for the list (rows as the service holds them %2 more; "
                          "laid-out texts cached %3 bytes in all); plain list %4 bytes; ratio %5\n")
               .arg(double(screenBytes) / kCount, 0, 'f', 0)
               .arg(double(rowBytes) / kCount, 0, 'f', 0)
               .arg(cacheBytes)
               .arg(double(plainBytes) / kCount, 0, 'f', 0)
               .arg(plainBytes > 0 ? double(screenBytes) / double(plainBytes) : 0.0, 0, 'f', 2);
    out << QStringLiteral("message list ratio: %1").arg(std::max(paintRatio, scrollRatio), 0, 'f', 2) << '\n';
    return 0;
}
