// The message rows of the chat window without a server: the texts of revoke
// notices and group tips, the special-text runs and their layout, where links
// lead, hostile messages drawn as text that open nothing, voice bubble widths,
// preview boxes and the only local files previews draw, clicks versus double
// clicks, multi-select, file states and text selection;
// peer names and file names that cannot reorder what is drawn, texts of any
// length laid out only in part, what rows read to screen readers.

#include "common/url_marker.h"
#include "drawn_text_recorder.h"
#include "message_rendering_fixture.h"
#include "platform/file_cache.h"
#include "ui/chat/message_list/message_element_painter.h"
#include "ui/chat/message_list/message_texts.h"
#include "ui/special_text/chat_special_text_span_builder.h"
#include "ui/special_text/peer_text.h"
#include "ui/special_text/special_text_layout.h"
#include "ui/theme/theme.h"

#include <QClipboard>
#include <QPainter>
#include <QTextLayout>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

using namespace zelko;
using namespace rendering;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString self = u"me"_s;

ImGroupMemberBrief member(const QString &id, const QString &nick = {}, const QString &card = {})
{
    ImGroupMemberBrief m;
    m.userID = id;
    m.nickName = nick;
    m.nameCard = card;
    return m;
}

ImGroupChangeInfo change(int type, const QString &value = {}, bool b = false, qint64 i = 0)
{
    ImGroupChangeInfo c;
    c.type = type;
    c.value = value;
    c.boolValue = b;
    c.intValue = i;
    return c;
}

ImGroupTipsElem tips(int type, const QString &op, QList<ImGroupMemberBrief> members = {},
                     QList<ImGroupChangeInfo> changes = {}, std::optional<qint64> mute = {})
{
    ImGroupTipsElem t;
    t.type = type;
    t.opMember = member(op, op == u"boss"_s ? u"老板"_s : QString());
    t.memberList = std::move(members);
    t.groupChangeInfoList = std::move(changes);
    if (mute)
        t.memberChangeInfoList.append({t.memberList.value(0).userID, *mute});
    return t;
}

// The texts a row of the window draws, as the list paints it.
QList<DrawnText> drawnTexts(const Window &window, const QString &msgID)
{
    const QModelIndex index = window.model().index(window.rowOf(msgID));
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), window.list().visualRect(index).size());
    DrawnTextRecorder device;
    QPainter painter(&device);
    window.list().itemDelegate()->paint(&painter, option, index);
    painter.end();
    return device.texts();
}

QStringList drawnStrings(const Window &window, const QString &msgID)
{
    QStringList out;
    for (const DrawnText &t : drawnTexts(window, msgID))
        out << t.text;
    return out;
}

bool hasBidiControl(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), &PeerText::isBidiControl);
}

// The visual x of each character of `probe` at the end of `text` laid out on one line.
QList<qreal> visualXOfTail(const QString &text, const QString &probe)
{
    QTextLayout layout(text + probe, MessageRowGeometry::font(14));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(10000);
    layout.endLayout();
    QList<qreal> xs;
    for (qsizetype i = 0; i < probe.size(); ++i)
        xs.append(line.cursorToX(int(text.size() + i)));
    return xs;
}

ImMessage fileMessage(const QString &id, const QString &sender, const QString &name, qint64 time)
{
    ImMessage m = withType(textMessage(id, sender, {}, time), ImElemType::File);
    m.fileElem = ImFileElem{{}, name, u"http://127.0.0.1:9/f"_s, 1024};
    return m;
}

QString kinds(const QList<SpecialTextSpan> &spans)
{
    QStringList out;
    for (const SpecialTextSpan &span : spans) {
        const char *kind = span.kind == SpecialTextSpan::Kind::Plain  ? "plain"
                           : span.kind == SpecialTextSpan::Kind::Link ? "link"
                                                                      : "emoji";
        out << QString::fromLatin1(kind) + u':' + ChatSpecialTextSpanBuilder::copyTextOf(span);
    }
    return out.join(u'|');
}

} // namespace

class MessageRenderingTest : public QObject
{
    Q_OBJECT

private slots:
    void groupTipsTexts_data()
    {
        QTest::addColumn<ImGroupTipsElem>("elem");
        QTest::addColumn<QString>("text");
        const QList<ImGroupMemberBrief> two{member(u"u1"_s, u"小明"_s), member(u"u2"_s, u"nick"_s, u"名片"_s)};
        QTest::newRow("join") << tips(1, u"boss"_s, two) << u"小明、名片 进入群聊"_s;
        QTest::newRow("invite") << tips(2, u"boss"_s, two) << u"老板 邀请了 小明、名片 进入群聊"_s;
        QTest::newRow("invite by me") << tips(2, self, two) << u"你 邀请了 小明、名片 进入群聊"_s;
        QTest::newRow("quit") << tips(3, u"boss"_s) << u"老板 退出了群聊"_s;
        QTest::newRow("kicked") << tips(4, u"boss"_s, two) << u"老板 将 小明、名片 踢出了群聊"_s;
        QTest::newRow("set admin") << tips(5, u"boss"_s, two.mid(0, 1)) << u"老板 将 小明 设置为管理员"_s;
        QTest::newRow("cancel admin") << tips(6, u"boss"_s, two.mid(0, 1)) << u"老板 取消了 小明 的管理员身份"_s;
        QTest::newRow("name + mute all run together")
            << tips(7, u"boss"_s, {}, {change(1, u"新群"_s), change(8, {}, true)})
            << u"老板 修改群名为 \"新群\"老板 开启了全员禁言"_s;
        QTest::newRow("intro, notice, owner, avatar, unmute all")
            << tips(7, self, {}, {change(2, u"简介"_s), change(3, u"公告"_s), change(5, u"bob"_s), change(4), change(8)})
            << u"你 修改群简介为 \"简介\"你 修改了群公告 \"公告\"你 将群主转让给了 \"bob\"你 更新了群头像你 关闭了全员禁言"_s;
        QTest::newRow("invite options 0 1 2") << tips(7, u"boss"_s, {}, {change(12, {}, false, 0), change(12, {}, false, 1), change(12, {}, false, 2)})
                                              << u"老板 禁止成员邀请好友进群老板 开启成员邀请好友进群, 需管理审核。老板 开启成员邀请好友进群"_s;
        QTest::newRow("invite option 3 adds nothing") << tips(7, u"boss"_s, {}, {change(12, {}, false, 3)}) << QString();
        QTest::newRow("unknown flag adds nothing") << tips(7, u"boss"_s, {}, {change(6, u"x"_s)}) << QString();
        QTest::newRow("mute 5 min") << tips(8, u"boss"_s, two.mid(0, 1), {}, 300) << u"小明 被禁言 5分钟"_s;
        QTest::newRow("mute 30 min") << tips(8, u"boss"_s, two.mid(0, 1), {}, 1800) << u"小明 被禁言 30分钟"_s;
        QTest::newRow("mute 1 h") << tips(8, u"boss"_s, two.mid(0, 1), {}, 3600) << u"小明 被禁言 1小时"_s;
        QTest::newRow("mute 2 h") << tips(8, u"boss"_s, two.mid(0, 1), {}, 7200) << u"小明 被禁言 2小时"_s;
        QTest::newRow("unmute") << tips(8, u"boss"_s, two.mid(0, 1), {}, 0) << u"小明 被解除禁言"_s;
        QTest::newRow("mute 86400 is 1天") << tips(8, u"boss"_s, two.mid(0, 1), {}, 86400) << u"小明 被禁言 1天"_s;
        QTest::newRow("mute 600 is 0天") << tips(8, u"boss"_s, two.mid(0, 1), {}, 600) << u"小明 被禁言 0天"_s;
        QTest::newRow("member info without changes") << tips(8, u"boss"_s, two) << QString();
        QTest::newRow("topic") << tips(9, u"boss"_s) << u"话题消息"_s;
        QTest::newRow("pinned") << tips(10, u"boss"_s) << u"老板 置顶了一条消息"_s;
        QTest::newRow("unpinned by me") << tips(11, self) << u"你 取消置顶消息"_s;
        QTest::newRow("other type") << tips(42, u"boss"_s, two) << QString();
    }
    void groupTipsTexts()
    {
        QFETCH(ImGroupTipsElem, elem);
        QFETCH(QString, text);
        QCOMPARE(MessageTexts::groupTips(elem, self), text);
    }

    void revokedTexts_data()
    {
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("revoker");
        QTest::addColumn<QString>("text");
        QTest::newRow("own") << true << true << true << u"你撤回了一条消息"_s;
        QTest::newRow("one-to-one never names") << false << false << true << u"对方撤回了一条消息"_s;
        QTest::newRow("group names the revoker") << false << true << true << u"<b>x</b>撤回了一条消息"_s;
        QTest::newRow("group without revoker") << false << true << false << u"撤回了一条消息"_s;
    }
    void revokedTexts()
    {
        QFETCH(bool, own);
        QFETCH(bool, group);
        QFETCH(bool, revoker);
        QFETCH(QString, text);
        ImMessage m = textMessage(u"r"_s, u"peer"_s, u"gone"_s);
        m.status = 6;
        if (revoker)
            m.revoker = member(u"peer"_s, u"<b>x</b>"_s);
        QCOMPARE(MessageTexts::revoked(m, own, group), text);
    }

    void specialTextRuns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("runs");
        QTest::newRow("emoji only") << u"[TUIEmoji_Smile]"_s << u"emoji:[TUIEmoji_Smile]"_s;
        QTest::newRow("unknown code stays text") << u"a[TUIEmoji_Secret]b"_s << u"plain:a[TUIEmoji_Secret]b"_s;
        QTest::newRow("two links keep the space")
            << u"see http://a.com https://b.org/x?y=1 ok"_s
            << u"plain:see |link:http://a.com|plain: |link:https://b.org/x?y=1|plain: ok"_s;
        QTest::newRow("markup is text") << u"<b>hi</b><img src=x>"_s << u"plain:<b>hi</b><img src=x>"_s;
        QTest::newRow("emoji beside a link") << u"[TUIEmoji_Like]www.x.cn"_s << u"emoji:[TUIEmoji_Like]|link:www.x.cn"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void specialTextRuns()
    {
        QFETCH(QString, text);
        QFETCH(QString, runs);
        QCOMPARE(kinds(ChatSpecialTextSpanBuilder::build(UrlMarker::markUrls(text))), runs);
    }

    // Emoji pictures are 40 high; the copy text gives codes and URLs, never markers.
    void layoutAndCopy()
    {
        const QString text = u"hi [TUIEmoji_Smile] http://a.com/p end"_s;
        SpecialTextLayout layout(ChatSpecialTextSpanBuilder::build(UrlMarker::markUrls(text)),
                                 MessageRowGeometry::font(14), 600);
        QCOMPARE(layout.size().height(), 40.0);
        QCOMPARE(layout.copyText(0, layout.length()), text);
        QCOMPARE(layout.copyText(layout.length(), 3), u"[TUIEmoji_Smile] http://a.com/p end"_s);
        const QString oneEmoji = u"[TUIEmoji_Smile]"_s;
        SpecialTextLayout picture(ChatSpecialTextSpanBuilder::build(oneEmoji), MessageRowGeometry::font(14), 600);
        QCOMPARE(picture.size(), QSizeF(40, 40));
        // A narrow width wraps, and an unbreakable word breaks between characters.
        SpecialTextLayout narrow(ChatSpecialTextSpanBuilder::build(QString(300, u'x')), MessageRowGeometry::font(14), 100);
        QVERIFY(narrow.size().width() <= 100);
        QVERIFY(narrow.size().height() > 3 * QFontMetrics(MessageRowGeometry::font(14)).height());
        QCOMPARE(narrow.copyText(0, narrow.length()), QString(300, u'x'));
        // Chinese wraps between characters; a word that does not fit after a
        // picture starts the next line whole.
        const QString mixed = QString(60, u'字') + u"[TUIEmoji_Smile]abcdefghijklmnop"_s;
        SpecialTextLayout wrapped(ChatSpecialTextSpanBuilder::build(mixed), MessageRowGeometry::font(14), 150);
        QVERIFY(wrapped.size().width() <= 150);
        QCOMPARE(wrapped.copyText(0, wrapped.length()), mixed);
        const int wordStart = wrapped.length() - 16;
        QCOMPARE(wrapped.positionAt(QPointF(0, wrapped.size().height() - 1)), wordStart);
    }

    // Rows are as tall as their texts laid out at the list's width, and
    // follow it when the window is resized.
    void rowHeightsFollowTheWidth()
    {
        ChatClient client;
        Window window(client, self);
        const QString text = QString(50, u'字') + u" words in a long line"_s.repeated(12);
        QList<ImMessage> rows{textMessage(u"short"_s, self, u"ok"_s, 2000), textMessage(u"long"_s, u"peer"_s, text, 1999)};
        for (int i = 0; i < 30; ++i) // enough rows for a scroll bar
            rows.append(textMessage(u"m%1"_s.arg(i), u"peer"_s, u"older message"_s, 1000 - i));
        window.show(rows);
        for (const int width : {720, 520, 960}) {
            window.app->resize(width, 700);
            const QModelIndex index = window.model().index(window.rowOf(u"long"_s));
            QTRY_COMPARE(window.list().visualRect(index).height(), window.geometry(u"long"_s).height);
            // Each row starts where the one above it ends.
            const auto nextStartsAtEnd = [&] {
                for (int row = 0; row + 1 < window.model().rowCount(); ++row) {
                    const QRect above = window.list().visualRect(window.model().index(row));
                    if (window.list().visualRect(window.model().index(row + 1)).top() != above.bottom() + 1)
                        return false;
                }
                return true;
            };
            QTRY_VERIFY(nextStartsAtEnd());
            QVERIFY(window.geometry(u"long"_s).textBox.right() < window.list().viewport()->width());
            QVERIFY(window.geometry(u"short"_s).element_.right() < window.list().viewport()->width());
        }
    }

    // The composer's document form: emoji as images whose code comes back.
    void documentRoundTrip()
    {
        QTextDocument document;
        QTextCursor cursor(&document);
        const QString text = u"a[TUIEmoji_Like]b [TUIEmoji_Nope] http://x.cn"_s;
        ChatSpecialTextSpanBuilder::insertInto(cursor, UrlMarker::markUrls(text));
        QCOMPARE(ChatSpecialTextSpanBuilder::textOf(document), text);
    }

    void linkTargets_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("opened");
        QTest::newRow("http") << u"http://a.com/x"_s << u"http://a.com/x"_s;
        QTest::newRow("https any case") << u"HTTPS://a.com"_s << u"https://a.com"_s;
        QTest::newRow("www") << u"www.a.com/p"_s << u"http://www.a.com/p"_s;
        QTest::newRow("wap") << u"wap.a.com"_s << u"http://wap.a.com"_s;
        QTest::newRow("file") << u"file:///etc/passwd"_s << QString();
        QTest::newRow("file dot") << u"file.x/y"_s << QString();
        QTest::newRow("ftp") << u"ftp.a.com/x"_s << QString();
    }
    void linkTargets()
    {
        QFETCH(QString, url);
        QFETCH(QString, opened);
        const std::optional<QUrl> target = MessageRowActions::linkTarget(url);
        QCOMPARE(target ? target->toString() : QString(), opened);
    }

    // Peer input drawn as text that opens nothing.
    void hostileMessages()
    {
        ChatClient client;
        Window window(client, self, nullptr, u"g1"_s);
        ImMessage markup = textMessage(u"markup"_s, u"peer"_s, u"<a href='http://evil'>x</a><img src=y>"_s, 1000);
        markup.groupMemberInfo = member(u"peer"_s, u"<b>nick</b>"_s);
        markup.nickName = u"<b>nick</b>"_s;
        ImMessage huge = textMessage(u"huge"_s, u"peer"_s, QString(100 * 1024, u'字'), 1001);
        ImMessage fileLink = textMessage(u"filelink"_s, u"peer"_s, u"file:///etc/passwd"_s, 1002);
        ImMessage unc = withType(textMessage(u"unc"_s, u"peer"_s, {}, 1003), ImElemType::Image);
        unc.imageElem = ImImageElem{u"\\\\server\\share\\a.png"_s, {ImImage{ImImageType::Thumb, u"\\\\server\\share\\a.png"_s, 100, 100}}};
        ImMessage badJson = withType(textMessage(u"json"_s, u"peer"_s, {}, 1004), ImElemType::Custom);
        badJson.customElem = ImCustomElem{u"{\"businessID\": <b>"_s, u"desc"_s};
        window.show({badJson, unc, fileLink, huge, markup});

        // Markup and the nickname stay literal.
        MessageRowActions &actions = window.list().rowActions();
        QCOMPARE(actions.copyTextOf(window.data(u"markup"_s)), markup.textElem->text);
        QVERIFY(window.model().index(window.rowOf(u"markup"_s)).data(Qt::AccessibleTextRole).toString()
                    .startsWith(u"<b>nick</b>: "_s));
        // Invalid JSON is the raw line.
        const MessageRowGeometry json = window.geometry(u"json"_s);
        QCOMPARE(json.kind, MessageRowGeometry::Kind::Line);
        QCOMPARE(json.lineText, badJson.customElem->data);
        // The 100 KB text is laid out once and kept while shown.
        const int hugeRow = window.rowOf(u"huge"_s);
        const int width = window.list().viewport()->width();
        const SpecialTextLayout *laid = window.list().rowDelegate().textLayout(hugeRow, width);
        QCOMPARE(window.list().rowDelegate().textLayout(hugeRow, width), laid);
        QVERIFY(window.geometry(u"huge"_s).height > 1000);
        QVERIFY(!window.list().grab().isNull());

        // Clicks: the "file:" text is no link, the share is no picture.
        window.click(window.centreOf(u"filelink"_s, &MessageRowGeometry::textBox));
        window.click(window.centreOf(u"unc"_s, &MessageRowGeometry::element_));
        window.click(window.centreOf(u"markup"_s, &MessageRowGeometry::textBox));
        QTest::qWait(QApplication::doubleClickInterval() + 200);
        QVERIFY(!actions.hasPendingClick());
        QVERIFY(window.recorded.urls.isEmpty());
        QVERIFY(window.recorded.images.isEmpty());
        QVERIFY(MessageElementPainter::previewSourceOf(unc, window.list().rowDelegate().facts().sentFiles).isNone());
    }

    void voiceWidthClamp_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("width");
        QTest::newRow("10 s") << 10 << 110;
        QTest::newRow("none") << 0 << 80;
        QTest::newRow("negative") << -50 << 80;
        QTest::newRow("a peer's billion seconds") << 1000000000 << -1; // clamped to the column
    }
    void voiceWidthClamp()
    {
        QFETCH(int, duration);
        QFETCH(int, width);
        ChatClient client;
        Window window(client, self);
        ImMessage voice = withType(textMessage(u"v"_s, u"peer"_s, {}), ImElemType::Sound);
        voice.soundElem = ImSoundElem{{}, u"http://x/a.m4a"_s, duration};
        window.show({voice});
        const QRect bubble = window.geometry(u"v"_s).element_;
        const int listWidth = window.list().viewport()->width();
        if (width >= 0)
            QCOMPARE(bubble.width(), width);
        QVERIFY(bubble.right() < listWidth);
        QVERIFY(bubble.left() >= 0);
    }

    // Picture and video previews: 200 high, as wide as the picture's ratio
    // gives, never wider than 300. A picture whose thumbnail has no size
    // shows no preview; a video without a snapshot size shows a square one.
    void previewBoxes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("video");
        QTest::newRow("wide, squeezed to 300") << 1000 << 500 << QSize(300, 200) << QSize(300, 200);
        QTest::newRow("tall") << 500 << 1000 << QSize(100, 200) << QSize(100, 200);
        QTest::newRow("no height") << 640 << 0 << QSize(0, 0) << QSize(200, 200);
        QTest::newRow("square") << 50 << 50 << QSize(200, 200) << QSize(200, 200);
    }
    void previewBoxes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        ChatClient client;
        Window window(client, self);
        ImMessage picture = withType(textMessage(u"picture"_s, u"peer"_s, {}, 900), ImElemType::Image);
        picture.imageElem = ImImageElem{{}, {ImImage{ImImageType::Thumb, u"http://127.0.0.1:9/t.png"_s, width, height}}};
        ImMessage video = withType(textMessage(u"video"_s, u"peer"_s, {}, 1000), ImElemType::Video);
        video.videoElem = ImVideoElem{{}, u"http://127.0.0.1:9/v.mp4"_s, 5, {}, u"http://127.0.0.1:9/v.png"_s, width, height};
        window.show({video, picture});
        QTEST(window.geometry(u"picture"_s).element_.size(), "picture");
        QTEST(window.geometry(u"video"_s).element_.size(), "video");
    }

    // A preview draws a local file only when this device sent the message and
    // recorded it: a peer's path field, or an own message this device did not
    // record (a forward), names the same file and still shows the empty box.
    void previewsDrawOnlyOwnLocalFiles_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("own picture") << self << false << true << true;
        QTest::newRow("own video's snapshot") << self << true << true << true;
        QTest::newRow("peer's picture path") << u"peer"_s << false << false << false;
        QTest::newRow("peer's snapshot path") << u"peer"_s << true << false << false;
        QTest::newRow("own forward, not recorded") << self << false << false << false;
    }
    void previewsDrawOnlyOwnLocalFiles()
    {
        QFETCH(QString, sender);
        QFETCH(bool, video);
        QFETCH(bool, recorded);
        QFETCH(bool, drawn);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QColor colour(0x12, 0x80, 0x40);
        const QString local = dir.filePath(u"shot.png"_s);
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(colour);
        QVERIFY(image.save(local));
        // The web thumbnail is refused at once (no media cache here).
        const ImImage thumb{ImImageType::Thumb, u"http://127.0.0.1:9/t.png"_s, 64, 64};
        ChatClient client;
        Window window(client, self);
        // The reference row: the same file, sent and recorded here.
        ImMessage reference = withType(textMessage(u"reference"_s, self, {}, 900), ImElemType::Image);
        reference.imageElem = ImImageElem{local, {thumb}};
        client.messages->sentFiles().record(reference.msgID, {local});
        ImMessage probe = withType(textMessage(u"probe"_s, sender, {}, 1000), video ? ImElemType::Video : ImElemType::Image);
        if (video)
            probe.videoElem = ImVideoElem{local, {}, 5, local, {}, 64, 64};
        else
            probe.imageElem = ImImageElem{local, {thumb}};
        if (recorded)
            client.messages->sentFiles().record(probe.msgID, video ? QStringList{local, local} : QStringList{local});
        window.show({probe, reference});

        // A point inside the preview, clear of its rounded corners and of the
        // play mark.
        const auto pixelOf = [&](const QString &msgID) {
            const QPoint point = window.at(msgID, window.geometry(msgID).element_.topLeft() + QPoint(12, 12));
            return window.list().viewport()->grab().toImage().pixelColor(point);
        };
        QTRY_COMPARE(pixelOf(u"reference"_s), colour);
        if (drawn)
            QTRY_COMPARE(pixelOf(u"probe"_s), colour);
        else
            QVERIFY(pixelOf(u"probe"_s) != colour);
    }

    // A single click plays after the double-click interval; a double click
    // never also runs it.
    void doubleClickDoesNotRunSingleClick()
    {
        ChatClient client;
        Window window(client, self);
        ImMessage voice = withType(textMessage(u"v"_s, u"peer"_s, {}), ImElemType::Sound);
        voice.soundElem = ImSoundElem{u"/etc/hostname"_s, u"https://x.cn/a.m4a"_s, 3};
        window.show({voice});
        const QPoint pos = window.centreOf(u"v"_s, &MessageRowGeometry::element_);
        QTest::mouseDClick(window.list().viewport(), Qt::LeftButton, {}, pos);
        QTest::qWait(QApplication::doubleClickInterval() + 200);
        QVERIFY(window.recorded.sounds.isEmpty());
        window.click(pos);
        // A peer's local path is never played: the web address is.
        QTRY_COMPARE(window.recorded.sounds.size(), 1);
        QCOMPARE(window.recorded.sounds.first(), MediaSource::fromUrl(u"https://x.cn/a.m4a"_s));
    }

    // Check boxes: content and box toggle, right clicks open nothing, a
    // single click's action does not run.
    void multiSelectToggles()
    {
        ChatClient client;
        Window window(client, self, nullptr, u"g1"_s);
        ImMessage voice = withType(textMessage(u"v"_s, u"peer"_s, {}), ImElemType::Sound);
        voice.soundElem = ImSoundElem{{}, u"https://x.cn/a.m4a"_s, 3};
        window.show({voice, textMessage(u"t"_s, self, u"mine"_s, 900)});
        client.messages->enableSelectMessageProvider().set(true);
        QTRY_VERIFY(!window.geometry(u"v"_s).checkBox.isEmpty());
        window.click(window.centreOf(u"v"_s, &MessageRowGeometry::element_));
        QTRY_VERIFY(window.data(u"v"_s).isSelected);
        window.click(window.centreOf(u"v"_s, &MessageRowGeometry::checkBox));
        QTRY_VERIFY(!window.data(u"v"_s).isSelected);
        window.click(window.centreOf(u"t"_s, &MessageRowGeometry::textBox));
        QTRY_VERIFY(window.data(u"t"_s).isSelected);
        const QList<QPair<QString, bool>> expected{{u"v"_s, true}, {u"v"_s, false}, {u"t"_s, true}};
        QCOMPARE(window.recorded.toggles, expected);
        window.click(window.at(u"v"_s, QPoint(60, 30)), Qt::RightButton);
        QVERIFY(!window.list().rowActions().menuRegion());
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QVERIFY(window.recorded.sounds.isEmpty());
    }

    // Right clicks: the member menu within 40 of a group row's left edge, the
    // message menu elsewhere and always in one-to-one chats.
    void rightClickMenus_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("x");
        QTest::addColumn<QString>("menu");
        QTest::newRow("group avatar side") << u"g1"_s << 37 << u"member"_s;
        QTest::newRow("group content") << u"g1"_s << 200 << u"message"_s;
        QTest::newRow("one-to-one edge") << QString() << 20 << u"message"_s;
    }
    void rightClickMenus()
    {
        QFETCH(QString, group);
        QFETCH(int, x);
        QFETCH(QString, menu);
        ChatClient client;
        QStringList built;
        Window window(client, self, nullptr, group);
        MessageRowActions::Actions actions = window.list().rowActions().actions();
        actions.messageMenu = [&built](QVBoxLayout &, ContextMenuController &, const MessageData &row) {
            built << u"message:"_s + row.message.msgID;
        };
        actions.memberMenu = [&built](QVBoxLayout &, ContextMenuController &, const MessageData &row) {
            built << u"member:"_s + row.message.msgID;
        };
        window.list().rowActions().setActions(actions);
        window.show({textMessage(u"t"_s, u"peer"_s, u"hello"_s)});
        window.click(window.at(u"t"_s, QPoint(x, 20)), Qt::RightButton);
        QCOMPARE(built, QStringList{menu + u":t"_s});
        window.list().rowActions().menuRegion()->panel()->close();
    }

    // Download states without a server: a file sent from here (recorded when
    // it was sent) opens its folder; an own message whose path this device
    // did not record (a forward) and a peer's are downloads; a download that
    // fails returns to "点击下载".
    void fileStates()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString local = dir.filePath(u"report.pdf"_s);
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("pdf");
        file.close();
        FileCache cache(FileCache::kFileManager, dir.path());
        ChatClient client;
        Window window(client, self, &cache);
        ImMessage mine = withType(textMessage(u"mine"_s, self, {}, 900), ImElemType::File);
        mine.fileElem = ImFileElem{local, u"report.pdf"_s, u"http://127.0.0.1:9/report.pdf"_s, 3};
        ImMessage theirs = withType(textMessage(u"theirs"_s, u"peer"_s, {}, 1000), ImElemType::File);
        // A peer naming a local path gets no "打开目录" for it.
        theirs.fileElem = ImFileElem{local, u"<i>x</i>.zip"_s, u"http://127.0.0.1:9/x.zip"_s, 2048};
        ImMessage forwarded = withType(textMessage(u"forwarded"_s, self, {}, 1100), ImElemType::File);
        forwarded.fileElem = ImFileElem{local, u"report.pdf"_s, u"http://127.0.0.1:9/fwd.pdf"_s, 3};
        client.messages->sentFiles().record(u"mine"_s, {local});
        window.show({forwarded, theirs, mine});
        QTRY_COMPARE(window.data(u"mine"_s).fileState, std::optional<int>(0));
        QTRY_COMPARE(window.data(u"theirs"_s).fileState, std::optional<int>(1));
        QTRY_COMPARE(window.data(u"forwarded"_s).fileState, std::optional<int>(1));
        QCOMPARE(MessageElementPainter::fileActionText(0), u"打开目录"_s);
        QCOMPARE(MessageElementPainter::fileActionText(std::nullopt), u"点击下载"_s);
        QCOMPARE(MessageElementPainter::fileActionText(3), u"下载中"_s);

        window.click(window.centreOf(u"mine"_s, &MessageRowGeometry::fileAction));
        QTRY_COMPARE(window.recorded.urls, QList<QUrl>{QUrl::fromLocalFile(dir.path())});

        // The download is refused at once, so "下载中" may be gone before a
        // check could see it; what counts is that it ends back at "点击下载".
        window.click(window.centreOf(u"theirs"_s, &MessageRowGeometry::fileAction));
        QTRY_COMPARE(window.data(u"theirs"_s).fileState, std::optional<int>(1));

        // A double click opens the file itself, once, and no download starts.
        QTest::mouseDClick(window.list().viewport(), Qt::LeftButton, {},
                           window.centreOf(u"theirs"_s, &MessageRowGeometry::element_));
        QTest::qWait(QApplication::doubleClickInterval() + 200);
        const QList<QPair<QString, bool>> opened{{theirs.fileElem->url, false}};
        QCOMPARE(window.recorded.files, opened);
        QCOMPARE(window.data(u"theirs"_s).fileState, std::optional<int>(1));
    }

    // Names a peer chose lose their bidi controls; a right-to-left name is
    // isolated, so it cannot take the text after it along.
    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << u"林晓"_s << u"林晓"_s;
        QTest::newRow("override in a file name") << u"季度报告\u202Efdp.exe"_s << u"季度报告fdp.exe"_s;
        QTest::newRow("embedding and pop") << u"a\u202Bb\u202Cc"_s << u"abc"_s;
        QTest::newRow("isolates") << u"\u2066x\u2067y\u2068z\u2069"_s << u"xyz"_s;
        QTest::newRow("marks") << u"\u200Fa\u200Eb\u061Cc"_s << u"abc"_s;
        QTest::newRow("right to left is isolated") << u"\u202Dسلام"_s << u"\u2068سلام\u2069"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void safeNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(PeerText::safeName(name), safe);
    }

    // A message text keeps its controls, but an override it starts ends with
    // it: the text after it reads left to right, also when the text tries to
    // close the isolate around it or leaves its own isolates open.
    void isolatedTextEndsItsOverrides_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("override") << u"abc\u202Edef"_s;
        QTest::newRow("stray pop isolate") << u"\u2069\u202Eabc"_s;
        QTest::newRow("open isolate") << u"\u2067\u202Eabc"_s;
        QTest::newRow("override inside an embedding") << u"\u202A\u202Eabc"_s;
    }
    void isolatedTextEndsItsOverrides()
    {
        QFETCH(QString, text);
        const QString probe = u"XYZ"_s;
        const QList<qreal> raw = visualXOfTail(text, probe);
        QVERIFY2(raw.at(0) > raw.at(2), "the raw text reorders what follows it");
        const QString isolated = PeerText::isolated(text);
        QVERIFY(isolated.contains(u"\u202E"_s)); // kept
        const QList<qreal> xs = visualXOfTail(isolated, probe);
        QVERIFY2(xs.at(0) < xs.at(1) && xs.at(1) < xs.at(2), qPrintable(QString::number(xs.at(0))));
        QCOMPARE(PeerText::isolated(u"plain 文字"_s), u"plain 文字"_s);
    }

    // A file card, a group name card and a merged card draw their peer texts
    // with the controls gone; the row reads its text isolated.
    void bidiNamesDrawnSafe()
    {
        ChatClient client;
        Window window(client, self, nullptr, u"g1"_s);
        ImMessage file = fileMessage(u"file"_s, u"peer"_s, u"季度报告\u202Efdp.exe"_s, 1000);
        file.groupID = u"g1"_s;
        file.groupMemberInfo = member(u"peer"_s, u"\u202Eevil"_s);
        ImMessage text = textMessage(u"text"_s, u"peer"_s, u"abc\u202Edef"_s, 1001);
        text.groupID = u"g1"_s;
        window.show({text, file});
        const QStringList drawn = drawnStrings(window, u"file"_s);
        for (const QString &t : drawn)
            QVERIFY2(!hasBidiControl(t), qPrintable(t));
        QVERIFY2(drawn.join(QString()).contains(u"季度报告fdp.exe"_s), qPrintable(drawn.join(u'|')));
        QVERIFY(drawn.join(QString()).contains(u"evil"_s));
        const QString read = window.model().index(window.rowOf(u"text"_s)).data(Qt::AccessibleTextRole).toString();
        QVERIFY(read.contains(PeerText::isolated(u"abc\u202Edef"_s)));
    }

    // Merged cards show emoji codes of their abstracts as the summaries do.
    void mergedAbstractsShowEmojiNames()
    {
        ChatClient client;
        Window window(client, self);
        ImMessage merged = withType(textMessage(u"m"_s, u"peer"_s, {}), ImElemType::Merger);
        merged.mergerElem = ImMergerElem{u"聊天记录"_s, {u"林晓: [TUIEmoji_Ok][TUIEmoji_Smile]"_s, u"陈伟: 好"_s}};
        window.show({merged});
        const QString all = drawnStrings(window, u"m"_s).join(QString());
        QVERIFY2(!all.contains(u"[TUIEmoji_"_s), qPrintable(all));
        QVERIFY2(all.contains(u"[OK][微笑]"_s), qPrintable(all));
        QVERIFY(all.contains(u"陈伟: 好"_s));
    }

    // A text of any length lays out a bounded part, ending in "…"; copying,
    // from the menu or after Ctrl+A, gives the whole text.
    void longTextLaidOutInPart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("1 MB word") << QString(1 << 20, u'x');
        QTest::newRow("1 MB of Chinese and links") << u"字字 http://a.com/p [TUIEmoji_Ok] "_s.repeated(1 << 15);
        QTest::newRow("many lines") << u"a\n"_s.repeated(100000);
    }
    void longTextLaidOutInPart()
    {
        QFETCH(QString, text);
        ChatClient client;
        Window window(client, self);
        window.show({textMessage(u"short"_s, u"peer"_s, u"hi"_s, 1001), textMessage(u"long"_s, u"peer"_s, text, 1000)});
        const int row = window.rowOf(u"long"_s);
        const SpecialTextLayout *layout = window.list().rowDelegate().textLayout(row, window.list().viewport()->width());
        QVERIFY(layout->isCut());
        QVERIFY(layout->length() <= SpecialTextLayout::kMaxChars);
        QVERIFY(layout->lineCount() <= SpecialTextLayout::kMaxLines + 1);
        const int tallestLine = ChatSpecialTextSpanBuilder::kEmojiSize;
        QVERIFY(window.geometry(u"long"_s).height <= (SpecialTextLayout::kMaxLines + 1) * tallestLine + 100);
        QVERIFY(!window.list().grab().isNull());
        // The laid-out part is the start of the text, and ends in the mark.
        QCOMPARE(layout->copyText(0, layout->length()), text.left(layout->length()));
        QCOMPARE(drawnStrings(window, u"long"_s).last(), QString(SpecialTextLayout::kMoreMark));

        MessageRowActions &actions = window.list().rowActions();
        QCOMPARE(actions.copyTextOf(window.data(u"long"_s)), text);
        // A click in the bubble, Ctrl+A, Ctrl+C: the whole text.
        window.click(window.at(u"long"_s, window.geometry(u"long"_s).textBox.topLeft() + QPoint(2, 5)));
        QTest::keyClick(&window.list(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&window.list(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        // A part of it copies only that part.
        window.list().rowDelegate().setSelection({u"long"_s, 0, 1});
        QCOMPARE(actions.selectedText(), text.left(1));
        QGuiApplication::clipboard()->clear();
    }

    // Links are underlined, in the theme's link colour of the bubble.
    void linksStandOutInBothBubbles_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QColor>("link");
        QTest::newRow("own blue bubble") << self << theme::ownBubbleLink();
        QTest::newRow("other person's bubble") << u"peer"_s << theme::bubbleLink();
    }
    void linksStandOutInBothBubbles()
    {
        QFETCH(QString, sender);
        QFETCH(QColor, link);
        ChatClient client;
        Window window(client, self);
        window.show({textMessage(u"t"_s, sender, u"see http://a.com/x now"_s)});
        bool sawLink = false;
        for (const DrawnText &t : drawnTexts(window, u"t"_s)) {
            if (t.text.contains(u"a.com"_s)) {
                sawLink = true;
                QVERIFY(t.underline);
                QCOMPARE(t.color, link);
            } else if (t.text.contains(u"see"_s)) {
                QVERIFY(!t.underline);
            }
        }
        QVERIFY(sawLink);
    }

    // The chat pane behind the rows is the theme's pane colour, #E6E6E6.
    void chatPaneColour()
    {
        ChatClient client;
        Window window(client, self);
        window.show({textMessage(u"t"_s, u"peer"_s, u"hi"_s)});
        QCOMPARE(theme::chatPaneBackground(), QColor(0xE6, 0xE6, 0xE6));
        const QImage shot = window.list().grab().toImage();
        QCOMPARE(shot.pixelColor(shot.width() - 2, 1), theme::chatPaneBackground());
    }

    // Centred lines read as the text they show, without a sender.
    void centredLinesReadAsShown()
    {
        ChatClient client;
        Window window(client, self, nullptr, u"g1"_s);
        ImMessage tip = withType(textMessage(u"tip"_s, u"boss"_s, {}, 1000), ImElemType::GroupTips);
        tip.groupID = u"g1"_s;
        tip.groupTipsElem = tips(3, u"boss"_s);
        ImMessage revoked = textMessage(u"gone"_s, self, u"x"_s, 1001);
        revoked.groupID = u"g1"_s;
        revoked.status = 6;
        window.show({revoked, tip});
        for (const QString &id : {u"tip"_s, u"gone"_s}) {
            const QModelIndex index = window.model().index(window.rowOf(id));
            QCOMPARE(index.data(Qt::AccessibleTextRole).toString(), window.geometry(id).lineText);
            QCOMPARE(index.data(Qt::DisplayRole).toString(), window.geometry(id).lineText);
        }
        QCOMPARE(window.geometry(u"tip"_s).lineText, u"老板 退出了群聊"_s);
    }

    // Dragging inside a bubble selects; Ctrl+C copies codes and URLs.
    void dragSelectsAndCopies()
    {
        ChatClient client;
        Window window(client, self);
        const QString text = u"go [TUIEmoji_Smile] www.x.cn now"_s;
        window.show({textMessage(u"t"_s, u"peer"_s, text)});
        const MessageRowGeometry g = window.geometry(u"t"_s);
        const QPoint from = window.at(u"t"_s, g.textBox.topLeft() + QPoint(1, 5));
        const QPoint to = window.at(u"t"_s, QPoint(g.textBox.right() - 1, g.textBox.top() + 5));
        window.send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        window.send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        window.send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(window.list().rowActions().selectedText(), text);
        QTest::keyClick(&window.list(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        // A drag is no click: the link did not open.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QVERIFY(window.recorded.urls.isEmpty());
        // A click on the link opens it, in the browser, with "http://".
        const SpecialTextLayout *layout = window.list().rowDelegate().textLayout(window.rowOf(u"t"_s), window.list().viewport()->width());
        int linkX = 0;
        while (linkX < g.textBox.width() && !layout->linkAt(QPointF(linkX, g.textBox.height() / 2)))
            ++linkX;
        window.click(window.at(u"t"_s, QPoint(g.textBox.left() + linkX + 2, g.textBox.center().y())));
        QTRY_COMPARE(window.recorded.urls, QList<QUrl>{QUrl(u"http://www.x.cn"_s)});
    }
};

QTEST_MAIN(MessageRenderingTest)
#include "test_message_rendering.moc"
