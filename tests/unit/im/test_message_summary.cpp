/*
 * Checks the short texts shown for messages, file sizes, links and people, using plain records
 * built in memory. The helpers build messages by element type, as text or as custom payloads, and
 * messageSummary_data lists the summary each must give through messageToText. Broken or unknown
 * payloads are part of that table, since custom data is free text that need not parse. The
 * remaining tests cover size rounding, the extent of a link match and the order in which name
 * fields win.
 */
#include "common/file_size_text.h"
#include "common/url_marker.h"
#include "im/message_summary.h"
#include "im/member_name.h"
#include "im/records/custom_payloads.h"

#include <QJsonDocument>
#include <QtTest>

using namespace zelko;

// Makes the optional usable as a test column, so that "no message at all" can be a row beside real
// messages.
Q_DECLARE_METATYPE(std::optional<ImMessage>)

namespace {

// Custom payloads travel as text, so objects are serialized before they go into an element or, for
// call records, into another object.
QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Leaves the matching element unset. Rows that use it directly for Text or Custom therefore check
// a message whose type promises content that is not there.
ImMessage ofType(int elemType)
{
    ImMessage message;
    message.elemType = elemType;
    return message;
}

ImMessage text(const QString &text)
{
    ImMessage message = ofType(ImElemType::Text);
    message.textElem = ImTextElem{text};
    return message;
}

ImMessage custom(const QString &data)
{
    ImMessage message = ofType(ImElemType::Custom);
    ImCustomElem elem;
    elem.data = data;
    message.customElem = elem;
    return message;
}

// A call record as peers send it: the outer "data" is a text holding JSON
// whose own "data" carries the command.
QString callRecord(const QJsonValue &innerData)
{
    // innerData may be a text holding JSON or an object, the two forms the video call rows use.
    // The outer "data" is serialized either way, so a reader has to parse twice, or three times
    // when the inner value is text too.
    return json({{"businessID", 1}, {"data", json({{"data", innerData}})}});
}

} // namespace

class MessageSummaryTest : public QObject
{
    Q_OBJECT

private slots:
    // Rows fall into four groups: text, types with a fixed label, custom payloads that are
    // recognised, and custom payloads that give an empty summary. QString() compares equal to any
    // empty string, so the empty rows do not tell null from empty.
    void messageSummary_data()
    {
        QTest::addColumn<std::optional<ImMessage>>("message");
        QTest::addColumn<QString>("summary");
        const auto row = [](const char *name, const ImMessage &message, const QString &summary) {
            QTest::newRow(name) << std::optional<ImMessage>(message) << summary;
        };
        QTest::newRow("no message") << std::optional<ImMessage>() << QString();

        row("text", text(QStringLiteral("你好 world")), QStringLiteral("你好 world"));
        // Known emoji codes turn into their bracketed display names, and the text around them
        // stays as it is.
        row("text with emoji codes", text(QStringLiteral("好[TUIEmoji_666][TUIEmoji_Smile]")),
            QStringLiteral("好[666][微笑]"));
        row("text, empty", text(QString()), QString());
        row("text type without element", ofType(ImElemType::Text), QString());

        row("image", ofType(ImElemType::Image), QStringLiteral("[图片]"));
        row("sound", ofType(ImElemType::Sound), QStringLiteral("[语音]"));
        row("video", ofType(ImElemType::Video), QStringLiteral("[视频]"));
        row("file", ofType(ImElemType::File), QStringLiteral("[文件]"));
        row("location", ofType(ImElemType::Location), QStringLiteral("[位置消息]"));
        row("group tips", ofType(ImElemType::GroupTips), QStringLiteral("[群系统消息]"));
        row("merged forward", ofType(ImElemType::Merger), QStringLiteral("[聊天记录]"));
        // Face, None and the unknown 42 share one label, which makes it the fallback for types
        // without a label of their own.
        row("face", ofType(ImElemType::Face), QStringLiteral("[系统消息]"));
        row("no type", ofType(ImElemType::None), QStringLiteral("[系统消息]"));
        row("unknown type", ofType(42), QStringLiteral("[系统消息]"));

        row("contact card", custom(ContactCard::toData("u1", QStringLiteral("张三"), std::nullopt)),
            QStringLiteral("[名片]"));
        // The command sits two levels down: the outer "data" text holds an object whose "data" is
        // again text, and that text holds "cmd".
        row("video call", custom(callRecord(json({{"cmd", "videoCall"}}))), QStringLiteral("[视频电话]"));
        row("video call, inner data as object", custom(callRecord(QJsonObject{{"cmd", "videoCall"}})),
            QStringLiteral("[视频电话]"));
        // With the numeric business ID 1, only the "videoCall" command changes the label in these
        // rows. A missing command, or outer data that is absent, unparsable or of the wrong kind,
        // still reads as a voice call.
        row("voice call", custom(callRecord(json({{"cmd", "audioCall"}}))), QStringLiteral("[语音电话]"));
        row("call without command", custom(callRecord(QJsonObject{})), QStringLiteral("[语音电话]"));
        row("call, outer data not JSON", custom(json({{"businessID", 1}, {"data", "not json"}})),
            QStringLiteral("[语音电话]"));
        row("call, outer data a JSON array", custom(json({{"businessID", 1}, {"data", "[1,2]"}})),
            QStringLiteral("[语音电话]"));
        row("call, outer data a number", custom(json({{"businessID", 1}, {"data", 7}})),
            QStringLiteral("[语音电话]"));
        row("call, no data", custom(json({{"businessID", 1}})), QStringLiteral("[语音电话]"));
        // The ID is compared as a JSON number: the text "1" is not converted, so this payload is
        // not a call and gives nothing.
        row("business ID \"1\" as text", custom(json({{"businessID", "1"}})), QString());
        row("other business ID", custom(json({{"businessID", 2}})), QString());
        row("typing indicator", custom(TypingIndicator::data()), QString());
        row("custom, bad JSON", custom(QStringLiteral("{\"businessID\": ")), QString());
        // Valid JSON, but not an object, so the word inside must not be taken for a contact card.
        row("custom, JSON array", custom(QStringLiteral("[\"namecard\"]")), QString());
        row("custom, empty data", custom(QString()), QString());
        row("custom type without element", ofType(ImElemType::Custom), QString());
    }
    void messageSummary()
    {
        QFETCH(std::optional<ImMessage>, message);
        QFETCH(QString, summary);
        QCOMPARE(messageToText(message), summary);
    }

    // Sizes are divided by powers of 1024 and shown with two decimals; K is the smallest unit, so
    // 512 bytes give 512 / 1024 = 0.50K.
    void fileSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0.00K";
        QTest::newRow("512 B") << qint64(512) << "0.50K";
        QTest::newRow("1 KiB") << qint64(1024) << "1.00K";
        QTest::newRow("1.5 KiB") << qint64(1536) << "1.50K";
        // The unit is chosen before rounding: 1048575 is below 1 MiB, so it stays in K, and
        // 1023.999 rounds up to 1024.00K.
        QTest::newRow("1 MiB - 1") << qint64(1048575) << "1024.00K";
        QTest::newRow("1 MiB") << qint64(1048576) << "1.00M";
        QTest::newRow("2.5 MiB") << qint64(2621440) << "2.50M";
        QTest::newRow("1 GiB") << qint64(1073741824) << "1.00G";
        // G is the largest unit, so 5 TiB reads as 5 * 1024 = 5120.00G. The cast on the first
        // factor keeps the product in 64 bits, since it would overflow an int.
        QTest::newRow("5 TiB stays in G") << qint64(5) * 1024 * 1024 * 1024 * 1024 << "5120.00G";
    }
    void fileSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(calculateFileSize(bytes), text);
    }

    void urlPatternIsTheMessageLinkPattern()
    {
        // The link stands between other characters: the match has to start after the leading word
        // and stop before the full-width full stop, which is not part of the URL.
        const QRegularExpressionMatch match = UrlMarker::urlPattern().match(QStringLiteral("见 https://a.cn/x。"));
        QVERIFY(match.hasMatch());
        QCOMPARE(match.captured(), QStringLiteral("https://a.cn/x"));
        QVERIFY(!UrlMarker::urlPattern().match(QStringLiteral("no link")).hasMatch());
    }

    // Each step fills a field that outranks those set before it, so the result must change at
    // once: user ID, then nickname, then friend remark, then name card. The order of the
    // assignments is the test; setting a stronger field first would hide the weaker ones.
    void displayNames()
    {
        ImGroupMember member;
        member.userID = "u1";
        QCOMPARE(getName(member), QStringLiteral("u1"));
        member.nickName = "Nick";
        QCOMPARE(getName(member), QStringLiteral("Nick"));
        member.friendRemark = "Remark";
        QCOMPARE(getName(member), QStringLiteral("Remark"));
        // QString("") is empty but not null, so a null check alone would let the blank card win
        // over the remark.
        member.nameCard = QString(""); // empty card: the remark shows
        QCOMPARE(getName(member), QStringLiteral("Remark"));
        member.nameCard = "Card";
        QCOMPARE(getName(member), QStringLiteral("Card"));

        ImGroupMemberBrief brief;
        brief.userID = "u2";
        brief.nickName = "Nick2";
        QCOMPARE(getName(brief), QStringLiteral("Nick2"));
        brief.friendRemark = "R2";
        QCOMPARE(getName(brief), QStringLiteral("R2"));
        brief.nameCard = "C2";
        QCOMPARE(getName(brief), QStringLiteral("C2"));

        // A message without a sender has no name at all, which gives an empty string instead of a
        // placeholder.
        ImMessage message;
        QCOMPARE(getName(message), QString());
        message.sender = "s1";
        QCOMPARE(getName(message), QStringLiteral("s1"));
        message.nickName = "SenderNick";
        QCOMPARE(getName(message), QStringLiteral("SenderNick"));
        message.friendRemark = "SenderRemark";
        QCOMPARE(getName(message), QStringLiteral("SenderRemark"));
        message.nameCard = "SenderCard";
        QCOMPARE(getName(message), QStringLiteral("SenderCard"));

        ImFriendInfo friendInfo;
        friendInfo.userID = "f1";
        QCOMPARE(getName(friendInfo), QStringLiteral("f1"));
        // A friend's nickname lives in the nested profile, while the remark belongs to the friend
        // record itself and wins over it.
        friendInfo.userProfile.nickName = "FriendNick";
        QCOMPARE(getName(friendInfo), QStringLiteral("FriendNick"));
        friendInfo.friendRemark = "FriendRemark";
        QCOMPARE(getName(friendInfo), QStringLiteral("FriendRemark"));

        ImUserProfile profile;
        QCOMPARE(getName(profile), QString());
        profile.userID = "p1";
        QCOMPARE(getName(profile), QStringLiteral("p1"));
        profile.nickName = "ProfileNick";
        QCOMPARE(getName(profile), QStringLiteral("ProfileNick"));

        ImFriendApplication application;
        application.userID = "a1";
        QCOMPARE(getName(application), QStringLiteral("a1"));
        application.nickname = "Applicant";
        QCOMPARE(getName(application), QStringLiteral("Applicant"));
    }
};

// Starts an application object with the event loop Qt Test needs and runs the private slots in the
// order they are declared.
QTEST_MAIN(MessageSummaryTest)
#include "test_message_summary.moc"
