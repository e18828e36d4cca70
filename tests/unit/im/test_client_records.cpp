/*
 * Checks the records the client derives from plain IM records: display names and their fallbacks,
 * the stored form of friend applications, keyword highlighting, conversation IDs, folder rows,
 * revoked messages and pending counts. The slots build small input records by hand, partly through
 * the helpers at the top, and compare the returned values, so no slot depends on another having
 * run. Highlighting is the table-driven case: Qt Test calls the slot once for each row of its
 * _data function, and describe() turns the returned runs into short text that can be compared with
 * the row.
 */
#include "im/records/contact_records.h"
#include "im/records/conversation_rows.h"
#include "im/records/message_rows.h"
#include "im/records/search_results.h"

#include <QJsonDocument>
#include <QTest>

using namespace zelko;
using namespace Qt::Literals::StringLiterals;

namespace {

ImUserProfile profile(const QString &id, const QString &nick, QMap<QString, QString> custom = {})
{
    ImUserProfile p;
    p.userID = id;
    p.nickName = nick;
    p.customInfo = std::move(custom);
    return p;
}

// The ID goes into both the friend record and its nested profile, so a fallback to the user ID
// gives the same text whichever of the two is read. The custom map goes into the profile only.
ImFriendInfo friendRecord(const QString &id, const QString &remark, const QString &nick,
                          QMap<QString, QString> custom = {})
{
    ImFriendInfo f;
    f.userID = id;
    f.friendRemark = remark;
    f.userProfile = profile(id, nick, std::move(custom));
    return f;
}

// "abc|X|def" -> runs; keyword runs are written in brackets: "abc [X] def".
QString describe(const QList<RickContent> &runs, quint32 plain)
{
    // Runs are joined with a space, which makes run boundaries visible: two hits read "[X] [X]",
    // while one merged run would read "[XX]".
    QStringList parts;
    for (const RickContent &run : runs) {
        // A run in neither colour becomes "?", so a wrong colour fails the comparison even when
        // the text is split correctly.
        if (run.color == RunColor::Keyword)
            parts << u"["_s + run.text + u"]"_s;
        else if (run.color == plain)
            parts << run.text;
        else
            parts << u"?"_s;
    }
    return parts.join(u' ');
}

} // namespace

class TestClientRecords : public QObject
{
    Q_OBJECT

private slots:
    void userInfoNames()
    {
        // With no user at all the name is empty, not a placeholder text.
        QCOMPARE(ImUserInfo{}.getName(), QString());
        QCOMPARE(ImUserInfo::stranger(profile(u"u1"_s, u"Ann"_s)).getName(), u"Ann"_s);
        QCOMPARE(ImUserInfo::stranger(profile(u"u1"_s, {})).getName(), u"u1"_s);
        // A friend's name is the remark, then the nickname, then the user ID. These three lines
        // take away one source at a time, giving 老王, Wang and u2.
        QCOMPARE(ImUserInfo::friendOf(friendRecord(u"u2"_s, u"老王"_s, u"Wang"_s)).getName(), u"老王"_s);
        QCOMPARE(ImUserInfo::friendOf(friendRecord(u"u2"_s, {}, u"Wang"_s)).getName(), u"Wang"_s);
        QCOMPARE(ImUserInfo::friendOf(friendRecord(u"u2"_s, {}, {})).getName(), u"u2"_s);

        // This getter passes over the remark "r" but still falls back to the ID. For a stranger it
        // stays empty although the profile holds the nickname Ann.
        QCOMPARE(ImUserInfo::friendOf(friendRecord(u"u2"_s, u"r"_s, u"Wang"_s)).getFriendNickname(), u"Wang"_s);
        QCOMPARE(ImUserInfo::friendOf(friendRecord(u"u2"_s, u"r"_s, {})).getFriendNickname(), u"u2"_s);
        QCOMPARE(ImUserInfo::stranger(profile(u"u1"_s, u"Ann"_s)).getFriendNickname(), QString());
    }

    void userInfoIdsAndFields()
    {
        QCOMPARE(ImUserInfo{}.getUserId(), std::nullopt);
        QCOMPARE(ImUserInfo::stranger(profile(u"u1"_s, {})).getUserId(), u"u1"_s);
        // An empty ID counts as no ID, so callers get nullopt instead of a blank string they might
        // use as a key.
        QCOMPARE(ImUserInfo::stranger(profile({}, u"n"_s)).getUserId(), std::nullopt);
        QCOMPARE(ImUserInfo::friendOf(friendRecord(u"u2"_s, {}, {})).getUserId(), u"u2"_s);

        const ImUserInfo withFields = ImUserInfo::stranger(
            profile(u"u1"_s, {}, {{ImProfileKey::Area, u"广东 深圳"_s}, {ImProfileKey::ChatNo, u""_s}}));
        QCOMPARE(withFields.getArea(), u"广东 深圳"_s);
        QCOMPARE(withFields.getChatNo(), u""_s); // present but empty is not absent
        const ImUserInfo bare = ImUserInfo::stranger(profile(u"u1"_s, {}));
        // The two fields treat absence differently: a missing area reads as a ready display text,
        // a missing chat number as nullopt.
        QCOMPARE(bare.getArea(), u"未设置"_s);
        QCOMPARE(bare.getChatNo(), std::nullopt);
        // For a friend these fields are read from the nested profile, since friendRecord() stores
        // the map there.
        const ImUserInfo friendFields = ImUserInfo::friendOf(
            friendRecord(u"u2"_s, {}, {}, {{ImProfileKey::Area, u"北京 海淀"_s}, {ImProfileKey::ChatNo, u"10086"_s}}));
        QCOMPARE(friendFields.getArea(), u"北京 海淀"_s);
        QCOMPARE(friendFields.getChatNo(), u"10086"_s);
    }

    void newFriendApplyStoredForm()
    {
        // The quote inside the nickname has to survive escaping when the entry is later written as
        // text by listToText().
        const NewFriendApply entry{ImFriendApplication{u"u6"_s, u"小\"王"_s, {}, 5, u"phone"_s, u"hi"_s,
                                                       ImFriendApplicationType::ComeIn},
                                   NewFriendApply::StatusFriend};
        const QJsonObject json = entry.toJson();
        // The status is stored as a bare number, so the value 3 is part of the stored form.
        // Renumbering the constants would change what lists already written mean.
        QCOMPARE(json.value("status"_L1).toInt(), 3);
        QCOMPARE(json.value("apply"_L1).toObject(), entry.apply.toJson());
        QCOMPARE(NewFriendApply::fromJson(json), entry);

        // Reading requires both keys, with their types.
        QVERIFY(!NewFriendApply::fromJson(QJsonObject{{"apply", entry.apply.toJson()}}));
        QVERIFY(!NewFriendApply::fromJson(QJsonObject{{"status", 0}}));
        QVERIFY(!NewFriendApply::fromJson(QJsonObject{{"status", "0"}, {"apply", entry.apply.toJson()}}));
        // A fraction is refused, not cut down to 0, just as the text "0" above is not converted to
        // a number.
        QVERIFY(!NewFriendApply::fromJson(QJsonObject{{"status", 0.5}, {"apply", entry.apply.toJson()}}));
        QVERIFY(!NewFriendApply::fromJson(QJsonObject{{"status", 0}, {"apply", "u6"}}));

        // The stored list keeps order; broken entries are skipped, a broken
        // text gives an empty list.
        NewFriendApply second = entry;
        second.apply.userID = u"u7"_s;
        second.status = NewFriendApply::StatusNew;
        const QString text = NewFriendApply::listToText({entry, second});
        QCOMPARE(NewFriendApply::listFromText(text), (QList<NewFriendApply>{entry, second}));
        QJsonArray withJunk = QJsonDocument::fromJson(text.toUtf8()).array();
        // After both additions the array is entry, an object without "apply", second, 7. Dropping
        // the two bad items must leave entry and second in their order.
        withJunk.insert(1, QJsonObject{{"status", 1}});
        withJunk.append(7);
        QCOMPARE(NewFriendApply::listFromText(QString::fromUtf8(QJsonDocument(withJunk).toJson())),
                 (QList<NewFriendApply>{entry, second}));
        QVERIFY(NewFriendApply::listFromText({}).isEmpty());
        // This is valid JSON, but the top level is an object where a list is required, so it is
        // treated like broken text.
        QVERIFY(NewFriendApply::listFromText(u"{\"status\":0}"_s).isEmpty());
        QVERIFY(NewFriendApply::listFromText(u"[{"_s).isEmpty());
    }

    void highlightRuns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("runs");
        QTest::newRow("middle") << u"abcXdef"_s << u"X"_s << u"abc [X] def"_s;
        // Neighbouring hits stay separate runs with nothing between them. An empty plain run in
        // the gap would show up as a doubled space.
        QTest::newRow("adjacent") << u"aXXb"_s << u"X"_s << u"a [X] [X] b"_s;
        QTest::newRow("starts with keyword") << u"Xab"_s << u"X"_s << u"[X] ab"_s;
        QTest::newRow("ends with keyword") << u"abX"_s << u"X"_s << u"ab [X]"_s;
        QTest::newRow("only keyword") << u"X"_s << u"X"_s << u"[X]"_s;
        QTest::newRow("absent") << u"abc"_s << u"X"_s << u"abc"_s;
        QTest::newRow("case-sensitive") << u"abxc"_s << u"X"_s << u"abxc"_s;
        QTest::newRow("empty text") << QString() << u"X"_s << QString();
        // A plain search finds an empty string at every position, so an empty keyword has to be
        // handled as no match to leave the text in one run.
        QTest::newRow("empty keyword") << u"abc"_s << QString() << u"abc"_s;
        QTest::newRow("Chinese, longer keyword") << u"你好世界你好"_s << u"你好"_s << u"[你好] 世界 [你好]"_s;
    }

    void highlightRuns()
    {
        QFETCH(QString, text);
        QFETCH(QString, keyword);
        QFETCH(QString, runs);
        // The namespace is spelled out because this slot has the same name and would hide the free
        // function inside the class.
        QCOMPARE(describe(zelko::highlightRuns(text, keyword, RunColor::MessagePlain), RunColor::MessagePlain), runs);
        // Without a third argument the plain runs must carry RunColor::Plain. Passing that colour
        // to describe() turns any other one into "?".
        QCOMPARE(describe(zelko::highlightRuns(text, keyword), RunColor::Plain), runs);
    }

    void conversationIds()
    {
        QCOMPARE(ConversationId::c2c(u"u1"_s), u"c2c_u1"_s);
        QCOMPARE(ConversationId::group(u"g1"_s), u"group_g1"_s);
        QVERIFY(ConversationId::isFolder(u"more_工作"_s));
        // The folder prefix counts only at the start of the ID, so a peer named more_x still has
        // an ordinary conversation.
        QVERIFY(!ConversationId::isFolder(u"c2c_more_x"_s));
        QCOMPARE(ConversationId::folderName(u"more_工作"_s), u"工作"_s);
        QCOMPARE(ConversationId::folderName(u"c2c_u1"_s), QString());
        QVERIFY(ConversationId::isCollapsedChats(u"hide@my#conversations"_s));

        ImMessage m;
        // With neither a peer nor a group set there is nothing to build an ID from, and the result
        // is empty.
        QCOMPARE(ConversationId::ofMessage(m), QString());
        m.groupID = u"g1"_s;
        QCOMPARE(ConversationId::ofMessage(m), u"group_g1"_s);
        m.userID = u"u1"_s; // the peer wins over the group
        QCOMPARE(ConversationId::ofMessage(m), u"c2c_u1"_s);
    }

    void folderRows()
    {
        // Only this member has a last message, so the row's message and its latest member name
        // must both come from here.
        ImConversation recent;
        recent.conversationID = u"c2c_u1"_s;
        recent.showName = u"Ann"_s;
        ImMessage last;
        last.msgID = u"m9"_s;
        last.timestamp = 900;
        recent.lastMessage = last;
        ImConversation older;
        older.conversationID = u"group_g1"_s;

        const ZelkoConversation row = ZelkoConversation::folder(u"工作"_s, {recent, older});
        QVERIFY(row.isFolder());
        // The row's ID is "more_" plus the folder name, the same form that folderName() takes
        // apart again.
        QCOMPARE(row.conversation.conversationID, u"more_工作"_s);
        QCOMPARE(row.conversation.showName, u"工作"_s);
        QCOMPARE(row.conversation.recvOpt, ImReceiveOpt::Receive);
        QCOMPARE(row.conversation.lastMessage, last);
        QCOMPARE(row.folderName, u"工作"_s);
        QCOMPARE(row.latestMemberName, u"Ann"_s);
        QCOMPARE(row.members->size(), 2);

        const ZelkoConversation empty = ZelkoConversation::folder(u"空"_s, {});
        // Without members both values are absent, so code that shows a folder row must check them
        // before use.
        QVERIFY(!empty.conversation.lastMessage);
        QVERIFY(!empty.latestMemberName);

        // Unlike folder() with an empty list, a new folder does get a last message, which carries
        // the time passed in, here 1234.
        const ZelkoConversation fresh = ZelkoConversation::newFolder(u"新"_s, 1234);
        QCOMPARE(fresh.conversation.lastMessage->timestamp, 1234);
        QVERIFY(fresh.members->isEmpty());
    }

    void revokedTest()
    {
        ImMessage m;
        QVERIFY(!isRevoked(m));
        m.status = ImMessageStatus::Revoked;
        QVERIFY(isRevoked(m));
        // Setting status back leaves displayStatus as the sole sign of the revocation, which shows
        // that either field is enough.
        m.status = ImMessageStatus::SendSucc;
        m.displayStatus = ImMessageStatus::Revoked;
        QVERIFY(isRevoked(m));
    }

    void groupApplicationCountsPending()
    {
        // A default application counts as pending. With one of three handled the count is 2, while
        // the list still keeps all 3.
        ImGroupApplication pending;
        ImGroupApplication handled;
        handled.handleStatus = ImGroupApplicationHandleStatus::ByMe;
        const GroupApplication record =
            GroupApplication::make(u"g1"_s, {}, std::nullopt, {pending, handled, pending});
        QCOMPARE(record.pendingCount, 2);
        QCOMPARE(record.applications.size(), 3);
        QCOMPARE(GroupApplication::make(u"g1"_s, u"n"_s, {}, {}).pendingCount, 0);
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The .moc include has to
// follow because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestClientRecords)
#include "test_client_records.moc"
