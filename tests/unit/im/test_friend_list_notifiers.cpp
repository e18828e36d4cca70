// The shown friend lists: keyword filter (display name or remark), sorting by
// index letter with a header before each new letter, and the friend groups'
// selected flags.

#include "im/friend/friend_list_notifiers.h"

#include <QSignalSpy>
#include <QTest>

using namespace zelko;
using namespace Qt::Literals::StringLiterals;

namespace {

// The index letter is passed in, not worked out from the name, so these tests do not depend on how
// letters are chosen.
FriendInfo friendOf(const QString &id, const QString &remark, const QString &nickname, const QString &letter,
                    bool blacklisted = false)
{
    FriendInfo f;
    f.friendInfo.userID = id;
    f.friendInfo.friendRemark = remark;
    f.friendInfo.userProfile.userID = id;
    f.friendInfo.userProfile.nickName = nickname;
    f.firstLetter = letter;
    f.isBlacklisted = blacklisted;
    return f;
}

// The shown rows in short: "#L" for a header, the user ID for a friend.
QStringList rows(const QList<FriendListEntry> &entries)
{
    QStringList out;
    for (const FriendListEntry &entry : entries) {
        // An entry holds either a header text or a friend. The added "#" keeps a header from being
        // mistaken for a user ID.
        if (const auto *header = std::get_if<QString>(&entry))
            out.append(u"#"_s + *header);
        else
            out.append(std::get<FriendInfo>(entry).friendInfo.userID);
    }
    return out;
}

// The friends are out of letter order and two share the letter A, so the expected rows show both
// the sorting and a single header above two friends.
const QList<FriendInfo> kFriends = {
    friendOf(u"u1"_s, u"张三"_s, u"Zed"_s, u"Z"_s),
    friendOf(u"u2"_s, {}, u"Amy"_s, u"A"_s),
    friendOf(u"u3"_s, {}, {}, u"U"_s), // shown by user ID
    friendOf(u"u4"_s, u"阿强"_s, u"Bob"_s, u"A"_s),
};

} // namespace

// Each slot creates its own notifier, drives it directly and reads the outcome from value(). The
// slots share just the constant kFriends.
class FriendListNotifiersTest : public QObject
{
    Q_OBJECT

private slots:
    void filteredSortedWithHeaders_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("shown");
        // u2 comes before u4 under A, the order they have in kFriends.
        QTest::newRow("everyone") << QString() << QStringList{u"#A"_s, u"u2"_s, u"u4"_s, u"#U"_s, u"u3"_s,
                                                              u"#Z"_s, u"u1"_s};
        QTest::newRow("nickname") << u"Amy"_s << QStringList{u"#A"_s, u"u2"_s};
        QTest::newRow("remark only") << u"强"_s << QStringList{u"#A"_s, u"u4"_s};
        // Bob is the nickname of u4, but the remark 阿强 is shown in its place, so searching for the
        // hidden name finds nothing.
        QTest::newRow("nickname hidden by a remark") << u"Bob"_s << QStringList{};
        QTest::newRow("user ID when nothing else") << u"u3"_s << QStringList{u"#U"_s, u"u3"_s};
        QTest::newRow("case-sensitive") << u"amy"_s << QStringList{};
    }

    void filteredSortedWithHeaders()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, shown);
        FriendGroupMemberNotifier list;
        // The keyword is set before the list arrives, so it must be remembered and applied to data
        // set later.
        list.keyword(keyword);
        list.setFriendGroupInfos(kFriends);
        QCOMPARE(rows(list.value()), shown);
        // Clearing the keyword shows everyone again from the kept full list.
        list.keyword({});
        // Four friends plus the headers A, U and Z make 7 rows.
        QCOMPARE(rows(list.value()).size(), 7);
    }

    void deleteFindAndNone()
    {
        FriendGroupMemberNotifier list;
        list.setFriendGroupInfos(kFriends);
        list.deleteFriend(u"u2"_s);
        // The header A stays because u4 still stands under it.
        QCOMPARE(rows(list.value()), (QStringList{u"#A"_s, u"u4"_s, u"#U"_s, u"u3"_s, u"#Z"_s, u"u1"_s}));
        QVERIFY(!list.findFriendInfo(u"u2"_s));
        QCOMPARE(list.findFriendInfo(u"u1"_s)->friendInfo.friendRemark, u"张三"_s);
        // Passing nullopt empties the kept full list as well as the shown rows, so a later keyword
        // change cannot bring the old friends back.
        list.setFriendGroupInfos(std::nullopt);
        QVERIFY(list.value().isEmpty());
        QVERIFY(list.fullList().isEmpty());
    }

    // Block list entries have no letter: no headers at all.
    void blockListHasNoHeaders()
    {
        FriendGroupMemberNotifier list;
        list.setFriendGroupInfos(QList<FriendInfo>{friendOf(u"b1"_s, {}, u"X"_s, {}, true),
                                                   friendOf(u"b2"_s, {}, u"Y"_s, {}, true)});
        QCOMPARE(rows(list.value()), (QStringList{u"b1"_s, u"b2"_s}));
    }

    void groupFlags()
    {
        FriendGroupListNotifier groups;
        ImFriendGroup work{u"同事"_s, 2, {u"u1"_s, u"u2"_s}};
        ImFriendGroup mine{u"我的好友"_s, 0, {}};
        groups.buildFriendGroups({mine, work});
        QCOMPARE(groups.value().at(1).friendCount, 2);
        // The spy is attached after the groups are built, so it counts just the signals sent from
        // here on.
        QSignalSpy changed(&groups, &StateSignals::changed);
        groups.isSelected(u"同事"_s, false); // unchanged: not republished
        QCOMPARE(changed.size(), 0);
        groups.isSelected(u"同事"_s, true);
        QCOMPARE(changed.size(), 1);
        QVERIFY(groups.value().at(1).isSelected);
        groups.resetSelected(); // not published until the next update
        QVERIFY(groups.value().at(1).isSelected);
        // This call publishes the cleared flags. Without it, readers of value() would go on seeing
        // the group as selected.
        groups.update();
        QVERIFY(!groups.value().at(1).isSelected);
    }
};

// The test class is defined in this source file, so its generated meta-object code has to be
// included after it.
QTEST_GUILESS_MAIN(FriendListNotifiersTest)
#include "test_friend_list_notifiers.moc"
