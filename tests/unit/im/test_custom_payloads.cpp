/*
 * Checks the payloads carried inside messages and profiles: contact cards, call records, typing
 * signals, reply references, local notices and custom field values. Text that the client writes is
 * compared exactly, and several kinds are then read back through their own reader. Received text
 * is run through customPayloadKind() and the separate readers, which must agree on its kind and
 * turn down anything malformed. The slots share no state, and the JSON in them is mostly written
 * through the j() helper.
 */
#include "im/records/custom_payloads.h"

#include <QJsonDocument>
#include <QTest>

using namespace zelko;
using namespace Qt::Literals::StringLiterals;

// Lets the enum serve as a column type in the classification table. The macro specialises a Qt
// template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(zelko::CustomPayloadKind)

namespace {
// JSON written with single quotes for readability: j("{'a':'b'}") is {"a":"b"}.
QString j(const char *json)
{
    // Each single quote is replaced, so text that needs a real apostrophe cannot be written this
    // way. Backslashes pass through untouched and reach the JSON as its own escapes.
    return QString::fromUtf8(json).replace(u'\'', u'"');
}
} // namespace

class TestCustomPayloads : public QObject
{
    Q_OBJECT

private slots:
    // The card's data text is fixed byte for byte: peers parse it.
    void contactCardExactBytes_data()
    {
        // The expected text has a space after each colon and comma and a fixed key order.
        // QJsonDocument's compact form has no such spaces, so writing the card through it would
        // break these rows.
        QTest::addColumn<QString>("nickName");
        QTest::addColumn<std::optional<QString>>("faceUrl");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain")
            << u"alice"_s << std::optional<QString>(u"https://x/a.png"_s)
            << j("{'businessID': 'namecard', 'faceUrl': 'https://x/a.png', 'nickName': 'alice', 'userID': 'u1'}").toUtf8();
        // An absent face URL is written as the text "null" in quotes, not as a JSON null and not
        // by leaving the key out.
        QTest::newRow("no face url")
            << u"bob"_s << std::optional<QString>()
            << j("{'businessID': 'namecard', 'faceUrl': 'null', 'nickName': 'bob', 'userID': 'u1'}").toUtf8();
        // Chinese characters stay as raw UTF-8 bytes, while the quote, the backslash and the
        // newline each become a two-character escape. The hex escapes work here because a
        // backslash follows them: a C++ hex escape would swallow any hex digit that came next.
        QTest::newRow("quote, backslash, newline, Chinese")
            << u"张\"三\\\n"_s << std::optional<QString>(u""_s)
            << QByteArray("{\"businessID\": \"namecard\", \"faceUrl\": \"\", \"nickName\": \"\xE5\xBC\xA0\\\"\xE4\xB8\x89\\\\\\n\", \"userID\": \"u1\"}");
        QTest::newRow("tab and other control characters")
            << u"a\tb\x01"_s << std::optional<QString>(u"f"_s)
            << j("{'businessID': 'namecard', 'faceUrl': 'f', 'nickName': 'a\\tb\\u0001', 'userID': 'u1'}").toUtf8();
    }

    void contactCardExactBytes()
    {
        QFETCH(QString, nickName);
        QFETCH(std::optional<QString>, faceUrl);
        QFETCH(QByteArray, expected);
        const QString data = ContactCard::toData(u"u1"_s, nickName, faceUrl);
        QCOMPARE(data.toUtf8(), expected);

        // Valid JSON that reads back to the same card.
        QJsonParseError error;
        // The parsed document is dropped because just the error code matters here. The next step
        // reads the card itself.
        QJsonDocument::fromJson(data.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const std::optional<ContactCard> card = ContactCard::fromData(data);
        // QVERIFY leaves the slot on failure, so the dereferences below are never reached with an
        // empty optional.
        QVERIFY(card);
        QCOMPARE(card->userID, u"u1"_s);
        QCOMPARE(card->nickName, nickName);
        QCOMPARE(card->faceUrl, faceUrl.value_or(QString())); // "null" reads as no face URL
        QCOMPARE(customPayloadKind(data), CustomPayloadKind::ContactCard);
    }

    // Received custom data is peer input: whatever it holds, it is classified,
    // never an error.
    void classifiesReceivedData_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<CustomPayloadKind>("kind");
        QTest::newRow("card") << j("{'businessID':'namecard','userID':'u'}") << CustomPayloadKind::ContactCard;
        QTest::newRow("call record") << j("{'businessID':1,'data':'{}'}") << CustomPayloadKind::CallRecord;
        // A call record needs the JSON number 1. The text "1" is not converted, and 1.5 in the
        // next row is not cut down to 1.
        QTest::newRow("business id 1 as text") << j("{'businessID':'1'}") << CustomPayloadKind::Unknown;
        QTest::newRow("business id 1.5") << j("{'businessID':1.5}") << CustomPayloadKind::Unknown;
        QTest::newRow("typing") << j("{'type':'typing','typingType':'text'}") << CustomPayloadKind::Typing;
        QTest::newRow("not JSON") << u"创建群聊成功"_s << CustomPayloadKind::Unknown;
        // The closing brace is missing, so the whole text is refused even though the business ID
        // could be picked out of it.
        QTest::newRow("truncated") << j("{'businessID':'namecard'") << CustomPayloadKind::Unknown;
        QTest::newRow("array") << u"[1,2]"_s << CustomPayloadKind::Unknown;
        // The top level must be an object. A bare string or an array is unknown even when it holds
        // a familiar word.
        QTest::newRow("string") << u"\"namecard\""_s << CustomPayloadKind::Unknown;
        QTest::newRow("empty") << QString() << CustomPayloadKind::Unknown;
        QTest::newRow("other object") << j("{'businessID':'text_link'}") << CustomPayloadKind::Unknown;
    }

    void classifiesReceivedData()
    {
        QFETCH(QString, data);
        QFETCH(CustomPayloadKind, kind);
        QCOMPARE(customPayloadKind(data), kind);
        // Each reader must accept exactly its own kind. A rule changed in the classifier but not
        // in a reader, or the other way round, fails here, and for an unknown kind all three must
        // refuse.
        QCOMPARE(ContactCard::fromData(data).has_value(), kind == CustomPayloadKind::ContactCard);
        QCOMPARE(CallRecord::fromData(data).has_value(), kind == CustomPayloadKind::CallRecord);
        QCOMPARE(TypingIndicator::isTypingData(data), kind == CustomPayloadKind::Typing);
    }

    void callRecordSummary_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("summary");
        // A call record is JSON inside JSON: the outer "data" value is a text that has to be
        // parsed again. Building the outer object with Qt escapes the quotes of the inner text.
        const auto record = [](const QString &inner) {
            return QString::fromUtf8(QJsonDocument(QJsonObject{{"businessID", 1}, {"data", inner}}).toJson());
        };
        QTest::newRow("video") << record(j("{'data':{'cmd':'videoCall'}}")) << u"[视频电话]"_s;
        QTest::newRow("voice") << record(j("{'data':{'cmd':'audioCall'}}")) << u"[语音电话]"_s;
        // Here the innermost object is text as well, a third level. The escaped quotes pass
        // through j() as \" and belong to that text, while the single quotes become the quotes of
        // the level around it.
        QTest::newRow("inner data as text") << record(j("{'data':'{\\\"cmd\\\":\\\"videoCall\\\"}'}")) << u"[视频电话]"_s;
        // When the command cannot be read the summary falls back to the voice call label; the
        // record itself is still valid.
        QTest::newRow("inner not JSON") << record(u"oops"_s) << u"[语音电话]"_s;
        QTest::newRow("inner data missing") << record(u"{}"_s) << u"[语音电话]"_s;
        // The command says videoCall, yet the label is the voice one, because an outer "data" that
        // is an object instead of text is not looked into.
        QTest::newRow("outer data not text") << j("{'businessID':1,'data':{'data':{'cmd':'videoCall'}}}")
                                             << u"[语音电话]"_s;
    }

    void callRecordSummary()
    {
        QFETCH(QString, data);
        QFETCH(QString, summary);
        const std::optional<CallRecord> record = CallRecord::fromData(data);
        QVERIFY(record);
        QCOMPARE(record->summary(), summary);
    }

    void typingIndicator()
    {
        // This text is compact, without the spaces that the contact card has, and the key order is
        // fixed too.
        QCOMPARE(TypingIndicator::data(), j("{'type':'typing','typingType':'text'}"));

        // This message meets all the conditions at once. The copies below each break one of them,
        // so a failure points to the condition that is no longer checked.
        ImMessage m;
        m.elemType = ImElemType::Custom;
        m.isOnlineUserOnly = true;
        m.customElem = ImCustomElem{TypingIndicator::data(), {}};
        QVERIFY(TypingIndicator::isTypingMessage(m));

        ImMessage stored = m; // the same data in a stored message is an ordinary message
        stored.isOnlineUserOnly = false;
        QVERIFY(!TypingIndicator::isTypingMessage(stored));

        ImMessage text = m; // only custom elements count
        text.elemType = ImElemType::Text;
        QVERIFY(!TypingIndicator::isTypingMessage(text));

        ImMessage noElement = m; // absent data decodes as {}
        noElement.customElem.reset();
        QVERIFY(!TypingIndicator::isTypingMessage(noElement));

        ImMessage broken = m;
        // The data ends in the middle of the object, so it does not parse and the message is not
        // taken for a typing signal.
        broken.customElem->data = u"{\"type\":"_s;
        QVERIFY(!TypingIndicator::isTypingMessage(broken));
    }

    void replyReference()
    {
        const ReplyReference ref{u"m-1"_s, u"u2"_s, u"你好 \"x\""_s};
        // The keys are not in alphabetical order. QJsonObject writes its keys sorted, so it cannot
        // produce this text by itself.
        QCOMPARE(ref.toCloudCustomData(),
                 j("{'replyToId':'m-1','replyToSender':'u2','replyToContent':'你好 \\\"x\\\"','replyToType':'text'}"));
        QCOMPARE(ReplyReference::fromCloudCustomData(ref.toCloudCustomData()), ref);

        QVERIFY(!ReplyReference::fromCloudCustomData({}));
        QVERIFY(!ReplyReference::fromCloudCustomData(u"not json"_s));
        QVERIFY(!ReplyReference::fromCloudCustomData(u"[\"m-1\"]"_s));
        // Any JSON object is accepted: the missing ID and the number given as sender both read as
        // empty. A returned value therefore does not prove that replyToId is set.
        const auto partial = ReplyReference::fromCloudCustomData(j("{'replyToSender':5}"));
        QVERIFY(partial);
        QCOMPARE(partial->replyToId, QString());
        QCOMPARE(partial->replyToSender, QString());
    }

    void localNotices()
    {
        QCOMPARE(LocalNotice::createGroupSuccess(),
                 (LocalNotice{u"create_group_success"_s, u"创建群聊成功"_s}));
        // When the user dismissed the group, the name passed in plays no part in the text.
        QCOMPARE(LocalNotice::groupDismissed(true, u"ignored"_s).text, u"你解散了群聊"_s);
        QCOMPARE(LocalNotice::groupDismissed(false, u"王五"_s),
                 (LocalNotice{u"group_dismissed"_s, u"王五解散了群聊"_s}));

        const LocalNotice notice = LocalNotice::groupDismissed(false, u"王五"_s);
        // A notice travels in a custom element with its text first and its kind second. That
        // second field tells it from other custom elements, so the contact card's description is
        // turned down below.
        QCOMPARE(LocalNotice::fromElem(ImCustomElem{notice.text, notice.kind}), notice);
        QVERIFY(!LocalNotice::fromElem(ImCustomElem{u"x"_s, ContactCard::kDescription}));
        // The notice text is not JSON: as custom data it is an unknown kind.
        QCOMPARE(customPayloadKind(notice.text), CustomPayloadKind::Unknown);
    }

    void customFields()
    {
        // The flag means hidden, so true gives "invisible" and not "online".
        QCOMPARE(ProfileFieldValue::onlineStatus(true), u"invisible"_s);
        QCOMPARE(ProfileFieldValue::onlineStatus(false), u"online"_s);
        QCOMPARE(ProfileFieldValue::area(u"广东"_s, u"深圳"_s), u"广东 深圳"_s);
        ImGroupInfo g;
        QVERIFY(!isMemberProtectOn(g));
        g.customInfo.insert(kImGroupMemberProtectKey, memberProtectValue(true));
        QVERIFY(isMemberProtectOn(g));
        // The insert replaces the earlier value, leaving the key present but switched off. The
        // test must therefore look at the value, since the presence of the key alone does not mean
        // that protection is on.
        g.customInfo.insert(kImGroupMemberProtectKey, memberProtectValue(false));
        QVERIFY(!isMemberProtectOn(g));
    }
};

QTEST_GUILESS_MAIN(TestCustomPayloads)
#include "test_custom_payloads.moc"
