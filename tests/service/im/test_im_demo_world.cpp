// The demo world of `--seed demo` on a live stand-in: the demo users have
// conversations with a history of every message kind whose media are served,
// two groups with history (one of 林晓's, one where she is a member), each
// conversation dated in the order it is stored, and the demo peer answers
// (typing first).

#include "im_chat_support.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace zelko;
using namespace imchat;

namespace {
// These accounts come from the server's demo seed and are not created by the test, so the IDs here
// must match the seeded ones exactly.
const QString Lin = QStringLiteral("demo_linxiao");
const QString Chen = QStringLiteral("demo_chenwei");
const QString Peer = QStringLiteral("demo_zhaolei");
} // namespace

class ImDemoWorldTest : public QObject
{
    Q_OBJECT

    ChatWorld m_world;
    QNetworkAccessManager m_http;

    // Fetches a URL and blocks until it has finished or 30 seconds have passed. Without an HTTP
    // response the attribute is an invalid QVariant, whose toInt() is 0, so a dead link or a
    // timeout fails the comparison with 200.
    int httpStatus(const QString &url)
    {
        QNetworkReply *reply = m_http.get(QNetworkRequest(QUrl(url)));
        // The spy is attached before the event loop runs again, so the finished signal cannot slip
        // by between the request and the wait.
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(30000);
        // deleteLater() only takes effect once control is back in the event loop, so reading the
        // status from the reply on the next line is still valid.
        reply->deleteLater();
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

private slots:
    void initTestCase()
    {
        // Starts the server directly and not through m_world.start(), because the seed brings its
        // own users. It is given the app ID and key held by m_world, the object that also logs the
        // users in.
        QVERIFY(m_world.server.start({QStringLiteral("--seed=demo"), QStringLiteral("--im-app-id=") + m_world.appId,
                                      QStringLiteral("--user-sig-key=") + QString::fromLatin1(m_world.sigKey)}));
    }

    void demoUsersHaveAHistoryOfEveryKind()
    {
        auto lin = m_world.login(Lin);
        QVERIFY(lin);
        const auto page = QCoro::waitFor(lin->sdk->getConversationList(QStringLiteral("0"), 100));
        QVERIFY(page.ok());
        QStringList ids;
        for (const ImConversation &c : page.data.conversationList) {
            ids.append(c.conversationID);
            QVERIFY(c.lastMessage && c.lastMessage->timestamp > 0);
        }
        // Checks that these IDs are present, not that they are the whole list, so the seed may
        // gain conversations without breaking the test.
        for (const QString &id : {QStringLiteral("c2c_demo_chenwei"), QStringLiteral("c2c_demo_wangfang"),
                                  QStringLiteral("c2c_demo_zhaolei"), QStringLiteral("group_@TGS#demo_team"),
                                  QStringLiteral("group_@TGS#demo_design")})
            QVERIFY2(ids.contains(id), qPrintable(id));
        // One group of hers, one where she is a plain member, each with its history.
        QMap<QString, int> roles;
        for (const ImGroupInfo &g : QCoro::waitFor(lin->sdk->getJoinedGroupList()).data)
            roles.insert(g.groupID, g.role);
        // Comparing whole maps fixes the number of groups as well as the role in each: a third
        // group would fail here.
        QCOMPARE(roles, (QMap<QString, int>{{QStringLiteral("@TGS#demo_team"), ImMemberRole::Owner},
                                            {QStringLiteral("@TGS#demo_design"), ImMemberRole::Member}}));
        QVERIFY(QCoro::waitFor(lin->sdk->getGroupHistoryMessageList(QStringLiteral("@TGS#demo_design"), 50,
                                                                    std::nullopt))
                    .data.size() >= 5);

        const auto history = QCoro::waitFor(lin->sdk->getC2CHistoryMessageList(Chen, 50, std::nullopt));
        // Collects the kinds found in the history with Chen. The set is compared for equality
        // below, so a kind that is missing fails, and so does one that is not expected.
        QSet<int> kinds;
        for (const ImMessage &m : history.data) {
            kinds.insert(m.elemType);
            // Gathers the links of whichever element the message carries; a video contributes two,
            // the clip and its snapshot, and a text none.
            QStringList urls;
            if (m.imageElem)
                urls.append(m.imageElem->image(ImImageType::Thumb)->url);
            if (m.videoElem)
                urls += {m.videoElem->videoUrl, m.videoElem->snapshotUrl};
            if (m.soundElem)
                urls.append(m.soundElem->url);
            if (m.fileElem)
                urls.append(m.fileElem->url);
            for (const QString &url : std::as_const(urls))
                QCOMPARE(httpStatus(url), 200);
        }
        QCOMPARE(kinds, (QSet<int>{ImElemType::Text, ImElemType::Image, ImElemType::File, ImElemType::Sound,
                                   ImElemType::Video, ImElemType::Custom}));
        // Newest first, and the emoji codes travel as text.
        QVERIFY(history.data.first().timestamp >= history.data.last().timestamp);
        QVERIFY(std::any_of(history.data.cbegin(), history.data.cend(), [](const ImMessage &m) {
            return m.textElem && m.textElem->text.contains(QStringLiteral("[TUIEmoji_"));
        }));

        const auto group = QCoro::waitFor(lin->sdk->getGroupHistoryMessageList(QStringLiteral("@TGS#demo_team"), 50, std::nullopt));
        QVERIFY(group.data.size() >= 5);
        // Histories come newest first, so last() is the oldest of the fetched messages: the
        // group's record starts with a tips message.
        QCOMPARE(group.data.last().elemType, ImElemType::GroupTips);
        // The merged forward to 王芳 opens with its three messages.
        const auto withWang = QCoro::waitFor(lin->sdk->getC2CHistoryMessageList(QStringLiteral("demo_wangfang"), 50, std::nullopt));
        // The position found is checked against cend() before it is dereferenced, so a seed
        // without a merged message fails cleanly.
        const auto merged = std::find_if(withWang.data.cbegin(), withWang.data.cend(),
                                         [](const ImMessage &m) { return m.elemType == ImElemType::Merger; });
        QVERIFY(merged != withWang.data.cend());
        QCOMPARE(QCoro::waitFor(lin->sdk->downloadMergerMessage(*merged)).data.size(), 3);
    }

    // Every seeded conversation is dated in the order it is stored: its
    // history (newest first) never shows a later time below an earlier one.
    void demoHistoriesAreDatedInStoredOrder()
    {
        for (const QString &user : {Lin, Chen, QStringLiteral("demo_wangfang"), Peer}) {
            auto client = m_world.login(user);
            QVERIFY2(client, qPrintable(user));
            const auto page = QCoro::waitFor(client->sdk->getConversationList(QStringLiteral("0"), 100));
            QVERIFY(page.ok());
            QVERIFY(!page.data.conversationList.isEmpty());
            for (const ImConversation &c : page.data.conversationList) {
                // An empty groupID marks a one-to-one conversation, which is read by the other
                // user's ID; otherwise the group's history is read.
                const auto history = QCoro::waitFor(
                    c.groupID.isEmpty() ? client->sdk->getC2CHistoryMessageList(c.userID, 100, std::nullopt)
                                        : client->sdk->getGroupHistoryMessageList(c.groupID, 100, std::nullopt));
                QVERIFY(history.ok());
                // Compares each message with the newer one before it. Times of 300, 200, 200 pass,
                // since equal times are allowed; 200, 300 fail. A history of none or one has
                // nothing to compare.
                for (qsizetype i = 1; i < history.data.size(); ++i)
                    QVERIFY2(history.data[i - 1].timestamp >= history.data[i].timestamp,
                             qPrintable(QStringLiteral("%1 in %2: message %3").arg(user, c.conversationID).arg(i)));
            }
        }
    }

    void theDemoPeerAnswersWithTypingFirst()
    {
        auto lin = m_world.login(Lin);
        QVERIFY(lin);
        const auto sent = lin->sendText(QStringLiteral("在吗？"), Peer);
        QVERIFY(sent.ok());
        // Waits for a stored text, which the typing notice is not, so the loop cannot end on the
        // notice alone. The limit is raised to 30 seconds because the peer answers in its own
        // time.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(lin->events.messages.cbegin(), lin->events.messages.cend(),
                                             [](const ImMessage &m) { return !m.isOnlineUserOnly && m.textElem; }),
                                 30000);
        // Relies on the log of this login holding nothing but the peer's answer: its first entry
        // must be the online-only notice and its last the reply.
        const ImMessage typing = lin->events.messages.first();
        QVERIFY(typing.isOnlineUserOnly);
        QCOMPARE(typing.sender, Peer);
        const ImMessage reply = lin->events.messages.last();
        QCOMPARE(reply.sender, Peer);
        QVERIFY(!reply.textElem->text.isEmpty());
        // The newest stored message with the peer is the reply, so it went into the history and
        // was not merely delivered.
        QCOMPARE(lin->historyIds(Peer).first(), reply.msgID);
    }
};

QTEST_GUILESS_MAIN(ImDemoWorldTest)
#include "test_im_demo_world.moc"
