/*
 * Checks how the basic IM records are written to JSON and read back. Filled records go out through
 * toJson(), become real JSON text and return through fromJson(), where they must equal the
 * originals. The other slots feed incomplete or mistyped JSON to the readers and pin the default
 * that each field then takes, since such input must not stop the client. A last slot covers
 * looking up an image variant by type. fullMessage() supplies the richest record and is reused
 * inside the conversation and search results.
 */
#include "im/records/im_types.h"

#include <QJsonDocument>
#include <QTest>

using namespace zelko;
using namespace Qt::Literals::StringLiterals;

namespace {

// Text that does not parse gives an empty object, not an error, so a typo in a literal would
// quietly test missing fields instead.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Fills many kinds of element at once although elemType names just the image. The round trip
// therefore requires elements to be written and read by their presence, not by elemType. A field
// added to the message should be set here too, or the round trip will not notice when it gets
// lost.
ImMessage fullMessage()
{
    ImMessage m;
    m.msgID = u"msg-1"_s;
    m.timestamp = 1'700'000'000;
    m.seq = 42;
    m.sender = u"u1"_s;
    m.nickName = u"张三"_s;
    m.faceUrl = u"https://x/a.png"_s;
    m.friendRemark = u"老张"_s;
    m.nameCard = u"card"_s;
    m.groupID = u"g1"_s;
    m.status = ImMessageStatus::Revoked;
    m.displayStatus = ImMessageStatus::Revoked;
    m.elemType = ImElemType::Image;
    // The quotes and the newline must be escaped in the JSON text and come back unchanged.
    m.textElem = ImTextElem{u"hi \"there\"\n"_s};
    m.customElem = ImCustomElem{u"{\"a\":1}"_s, u"[名片]"_s};
    m.imageElem = ImImageElem{u"/tmp/a.png"_s,
                              {ImImage{ImImageType::Origin, u"https://x/0"_s, 800, 600},
                               ImImage{ImImageType::Thumb, u"https://x/1"_s, 200, 150}}};
    m.soundElem = ImSoundElem{u"/tmp/s.m4a"_s, u"https://x/s"_s, 12};
    m.videoElem = ImVideoElem{u"/tmp/v.mp4"_s, u"https://x/v"_s, 10, u"/tmp/v.jpg"_s, u"https://x/vs"_s, 320, 240};
    // The size is above 4,294,967,295, the largest unsigned 32-bit value, so a reader that went
    // through a 32-bit integer would lose it.
    m.fileElem = ImFileElem{u"/tmp/f.pdf"_s, u"f.pdf"_s, u"https://x/f"_s, 5'000'000'000LL};
    m.locationElem = ImLocationElem{u"here"_s, 116.4, 39.9};
    m.faceElem = ImFaceElem{3, u"smile"_s};
    ImGroupTipsElem tips;
    tips.groupID = u"g1"_s;
    tips.type = ImGroupTipsType::GroupInfoChange;
    tips.opMember = ImGroupMemberBrief{u"u1"_s, u"n"_s, u"c"_s, u"r"_s, u"f"_s};
    tips.memberList = {ImGroupMemberBrief{u"u2"_s, {}, {}, {}, {}}};
    // The two entries use different value fields: the first sets the flag, the second the number
    // 2. Both fields have to be carried for either to survive.
    tips.groupChangeInfoList = {ImGroupChangeInfo{ImGroupInfoChangeType::ShutUpAll, {}, true, 0},
                                ImGroupChangeInfo{ImGroupInfoChangeType::GroupApproveOpt, {}, false, 2}};
    tips.memberChangeInfoList = {ImGroupMemberChangeInfo{u"u2"_s, 600}};
    m.groupTipsElem = tips;
    m.mergerElem = ImMergerElem{u"群聊的聊天记录"_s, {u"a: 1"_s, u"b: 2"_s}};
    // The marker for everyone and an ordinary user ID can stand in the same list.
    m.groupAtUserList = {kImAtAllUserId, u"u3"_s};
    m.cloudCustomData = u"{\"replyToId\":\"x\"}"_s;
    m.isOnlineUserOnly = true;
    ImUserProfile sender;
    sender.userID = u"u1"_s;
    sender.nickName = u"张三"_s;
    m.senderProfile = sender;
    m.groupMemberInfo = ImGroupMemberBrief{u"u1"_s, u"张三"_s, u"card"_s, {}, {}};
    m.revoker = ImGroupMemberBrief{u"u9"_s, u"admin"_s, {}, {}, {}};
    return m;
}

} // namespace

class TestImRecords : public QObject
{
    Q_OBJECT

private slots:
    // Every record written and read back through the JSON text (the wire
    // form) comes back equal, nested records and 64-bit values included.
    void roundTripsThroughJsonText()
    {
        // Going through text matters: handing the object straight to the reader would skip the
        // escaping of strings and the formatting of numbers.
        const auto viaText = [](const QJsonObject &o) {
            return QJsonDocument::fromJson(QJsonDocument(o).toJson(QJsonDocument::Compact)).object();
        };

        const ImMessage message = fullMessage();
        QCOMPARE(ImMessage::fromJson(viaText(message.toJson())), message);

        ImConversation c;
        c.conversationID = u"group_g1"_s;
        c.type = ImConversationType::Group;
        c.groupID = u"g1"_s;
        c.showName = u"群"_s;
        c.groupType = ImGroupType::Public;
        c.unreadCount = 3;
        // The whole message is nested here, so a field lost by the message reader would break this
        // comparison too. The message is checked alone first, which shows where such a failure
        // starts.
        c.lastMessage = message;
        c.isPinned = true;
        c.recvOpt = ImReceiveOpt::NotNotify;
        c.groupAtInfoList = {ImGroupAtInfo{5, ImAtType::AtMe}, ImGroupAtInfo{9, ImAtType::AtAllAtMe}};
        c.customData = u"x"_s;
        c.conversationGroupList = {u"工作"_s, u"家"_s};
        QCOMPARE(ImConversation::fromJson(viaText(c.toJson())), c);

        ImFriendInfo f;
        f.userID = u"u2"_s;
        f.friendRemark = u"r"_s;
        f.friendGroups = {u"我的好友"_s};
        f.friendCustomInfo = {{u"k"_s, u"v"_s}};
        f.userProfile.userID = u"u2"_s;
        f.userProfile.customInfo = {{ImProfileKey::OnlineStatus, u"invisible"_s}, {ImProfileKey::Area, u"广东 深圳"_s}};
        f.userProfile.birthday = 946'684'800'000LL; // milliseconds: beyond 32 bits
        QCOMPARE(ImFriendInfo::fromJson(viaText(f.toJson())), f);

        ImGroupInfo g;
        g.groupID = u"g1"_s;
        g.groupType = ImGroupType::Work;
        g.isAllMuted = true;
        g.groupAddOpt = ImGroupAddOpt::Forbid;
        g.approveOpt = ImGroupAddOpt::Auth;
        g.role = ImMemberRole::Owner;
        g.customInfo = {{kImGroupMemberProtectKey, u"1"_s}};
        QCOMPARE(ImGroupInfo::fromJson(viaText(g.toJson())), g);

        ImGroupMemberPage page;
        // The paging position is text, not a number, and has to come back as the same text.
        page.nextSeq = u"100"_s;
        ImGroupMember member;
        member.userID = u"u3"_s;
        member.role = ImMemberRole::Admin;
        member.muteUntil = 1'800'000'000;
        member.isOnline = true;
        page.memberInfoList = {member};
        QCOMPARE(ImGroupMemberPage::fromJson(viaText(page.toJson())), page);

        ImGroupApplicationResult apps;
        apps.unreadCount = 2;
        apps.groupApplicationList = {ImGroupApplication{u"g1"_s, u"u4"_s, u"n"_s, u"f"_s, u"u5"_s, 17, u"hi"_s,
                                                        u"ok"_s, ImGroupApplicationType::InviteNeedsApproval,
                                                        ImGroupApplicationHandleStatus::ByMe, 1}};
        QCOMPARE(ImGroupApplicationResult::fromJson(viaText(apps.toJson())), apps);

        // The message sits two levels down here, inside an item of the result's list.
        ImMessageSearchResult search{3, {ImMessageSearchResultItem{u"c2c_u2"_s, 3, {message}}}};
        QCOMPARE(ImMessageSearchResult::fromJson(viaText(search.toJson())), search);

        const ImFriendApplication application{u"u6"_s, u"小\"王\""_s, u"f"_s, 99, u"search"_s, u"你好"_s,
                                              ImFriendApplicationType::ComeIn};
        QCOMPARE(ImFriendApplication::fromJson(viaText(application.toJson())), application);

        // A failure has to keep its code and description, and the success below has to keep its
        // payload, here an array of two numbers.
        const ImResult failure = ImResult::failure(10031, u"too late"_s);
        QCOMPARE(ImResult::fromJson(viaText(failure.toJson())), failure);
        const ImResult success = ImResult::success(QJsonArray{1, 2});
        QCOMPARE(ImResult::fromJson(viaText(success.toJson())), success);
    }

    // A message without elements writes no element keys, and reads back
    // without any: absent elements stay absent.
    void absentElementsStayAbsent()
    {
        ImMessage m;
        m.msgID = u"m"_s;
        m.elemType = ImElemType::Text;
        const QJsonObject json = m.toJson();
        // contains() is also true for a key whose value is null, so an absent element must leave
        // its key out and not write null. The key is passed as the failure message to show which
        // one was written.
        for (const char *key : {"textElem", "customElem", "imageElem", "mergerElem", "senderProfile", "revoker"})
            QVERIFY2(!json.contains(QLatin1StringView(key)), key);
        const ImMessage back = ImMessage::fromJson(json);
        QVERIFY(!back.textElem && !back.groupTipsElem && !back.senderProfile && !back.revoker);
    }

    // Peer and service input is read tolerantly: missing or mistyped fields
    // take their defaults, nothing throws or crashes.
    void readsMistypedFieldsAsDefaults_data()
    {
        // All rows are checked against the same defaults in the slot below. A row can therefore
        // hold only values that must be rejected: a valid msgID, for example, would make it fail.
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray("{}");
        // Types are not converted: the text "17" does not become 17, and true does not become 1.
        QTest::newRow("numbers as strings")
            << QByteArray(R"({"msgID":1,"timestamp":"17","seq":"x","elemType":"1","status":true})");
        // 1.5 must not be cut down to 1. The value -9e18 fits in 64 bits but not in 32, while 1e19
        // and 1e300 exceed even signed 64 bits. Converting a double that is out of range to an
        // integer is undefined in C++, so the range has to be checked before the conversion.
        QTest::newRow("fractions and huge numbers")
            << QByteArray(R"({"timestamp":1.5,"elemType":1e300,"status":-9e18,"seq":1e19})");
        QTest::newRow("elements of the wrong kind")
            << QByteArray(R"({"textElem":"hi","imageElem":[1,2],"groupTipsElem":7,"senderProfile":"u"})");
        // Here the elements are objects, but what is inside them is wrong, which tests the nested
        // readers instead of the message reader.
        QTest::newRow("element fields of the wrong kind")
            << QByteArray(R"({"imageElem":{"imageList":[1,"x",null,{"type":"1","url":5}]},)"
                          R"("groupTipsElem":{"opMember":[],"memberList":{},"groupChangeInfoList":[3]}})");
        QTest::newRow("lists and maps of the wrong kind")
            << QByteArray(R"({"groupAtUserList":"all","cloudCustomData":{"a":1},"isOnlineUserOnly":"true"})");
    }

    void readsMistypedFieldsAsDefaults()
    {
        QFETCH(QByteArray, json);
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        const ImMessage m = ImMessage::fromJson(o);
        QCOMPARE(m.msgID, QString());
        QCOMPARE(m.timestamp, 0);
        QCOMPARE(m.seq, 0);
        QCOMPARE(m.elemType, ImElemType::None);
        QCOMPARE(m.status, 0);
        QVERIFY(!m.textElem);
        QVERIFY(!m.senderProfile);
        QVERIFY(!m.isOnlineUserOnly);
        QVERIFY(m.groupAtUserList.isEmpty());
        QCOMPARE(m.cloudCustomData, QString());
        // The element is present in some rows only. With the list [1, "x", null, object], three
        // items are skipped and one image is left.
        if (m.imageElem) {
            // Non-object variants are skipped; the one object keeps its defaults.
            QCOMPARE(m.imageElem->imageList.size(), 1);
            // The type was given as the text "1", which is not taken as a number, so the image
            // keeps the default variant.
            QCOMPARE(m.imageElem->imageList.first().type, ImImageType::Origin);
            QCOMPARE(m.imageElem->imageList.first().url, QString());
        }
        // The member list was an object instead of an array, and the change list held just the
        // number 3. Both come out empty.
        if (m.groupTipsElem) {
            QVERIFY(m.groupTipsElem->memberList.isEmpty());
            QVERIFY(m.groupTipsElem->groupChangeInfoList.isEmpty());
        }
        // The other readers take the same input without harm.
        QCOMPARE(ImConversation::fromJson(o).conversationID, QString());
        // These records read the same object, which lacks their fields or holds the wrong types
        // for them, so they too must end up with defaults.
        QCOMPARE(ImGroupInfo::fromJson(o).memberCount, 0);
        QCOMPARE(ImGroupMember::fromJson(o).muteUntil, 0);
        QCOMPARE(ImUserProfile::fromJson(o).birthday, 0);
        QVERIFY(ImFriendInfo::fromJson(o).friendGroups.isEmpty());
    }

    // Defaults that differ from zero, and the parts of records the client
    // relies on when fields are missing.
    void missingFieldsTakeRecordDefaults()
    {
        const ImGroupInfo g = ImGroupInfo::fromJson(parse(R"({"groupID":"g"})"));
        // A group without a role reads as None, while a group member without one reads as Member
        // further down. The two defaults must not be swapped.
        QCOMPARE(g.role, ImMemberRole::None);
        // The two join options have different defaults, Auth here and Any for approveOpt, so one
        // shared fallback for both would be wrong.
        QCOMPARE(g.groupAddOpt, ImGroupAddOpt::Auth);
        QCOMPARE(g.approveOpt, ImGroupAddOpt::Any);
        // A missing position reads as the text "0", not as an empty string.
        QCOMPARE(ImGroupMemberPage::fromJson(parse("{}")).nextSeq, u"0"_s);
        QCOMPARE(ImGroupMember::fromJson(parse("{}")).role, ImMemberRole::Member);
        // Custom maps keep only string values.
        const ImUserProfile p = ImUserProfile::fromJson(
            parse(R"({"customInfo":{"OLStatus":"online","Area":3,"ChatNo":null,"x":"y"}})"));
        // The number and the null are dropped together with their keys. Looking up Area then finds
        // nothing, where a conversion would have given a blank or "3".
        QCOMPARE(p.customInfo, (QMap<QString, QString>{{u"OLStatus"_s, u"online"_s}, {u"x"_s, u"y"_s}}));
        // A result frame without a code is a failure, not a success.
        QVERIFY(!ImResult::fromJson(parse(R"({"desc":"OK"})")).ok());
        // The code must be the JSON number 0. The text "0" is a mistyped field and counts as a
        // failure, just like a missing code.
        QVERIFY(!ImResult::fromJson(parse(R"({"code":"0"})")).ok());
        QVERIFY(ImResult::fromJson(parse(R"({"code":0})")).ok());
        // Lists skip entries that are not objects.
        QCOMPARE(imListFromJson<ImFriendGroup>(QJsonDocument::fromJson(R"([1,{"name":"a"},"b",null])").array()).size(), 1);
    }

    void imageVariantLookup()
    {
        // The lookup goes by type and not by position: Thumb is second in the list and is still
        // found. A type that is not there gives an empty result, so callers have to test it before
        // using the arrow.
        const ImImageElem e{{}, {ImImage{ImImageType::Large, u"L"_s, 0, 0}, ImImage{ImImageType::Thumb, u"T"_s, 0, 0}}};
        QCOMPARE(e.image(ImImageType::Thumb)->url, u"T"_s);
        QVERIFY(!e.image(ImImageType::Origin));
    }
};

// No window or display is needed, as these records use no GUI classes and a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestImRecords)
#include "test_im_records.moc"
