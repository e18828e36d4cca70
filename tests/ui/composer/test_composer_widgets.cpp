// The composer's widgets without a server: the emoji-aware input (pictures
// for the table's codes, indices in code units of the underlying text, plain
// pastes, copies with codes), Enter and Shift+Enter, mentions deleted whole,
// the mention trigger, emoji picks at the caret, the recording bar, the
// emoji picker and the mention picker's result.

#include "signed_in_world.h"
#include "common/app_config.h"
#include "context/app_context.h"
#include "im/group/group_member_list_notifier.h"
#include "platform/preferences_store.h"
#include "ui/composer/composer_input.h"
#include "ui/composer/recording_bar.h"
#include "ui/composer/send_msg_view.h"
#include "ui/emoji/emoji_picker.h"
#include "ui/media/avatar_cache.h"
#include "ui/picker/group_at_dialog.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

using namespace zelko;
using world::ChatClient;
using namespace Qt::Literals::StringLiterals;

namespace {

// 16 code units long in the underlying text but one character in the document. The index figures
// in the tests below follow from this difference.
const QString kSmile = u"[TUIEmoji_Smile]"_s;

// Counts pictures by fragment length. Neighbouring characters with the same format share a
// fragment, so two equal pictures side by side are one fragment of length 2.
int picturesIn(const QTextDocument &document)
{
    int pictures = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                pictures += int(it.fragment().length());
        }
    }
    return pictures;
}

ImConversation group()
{
    ImConversation conversation;
    conversation.conversationID = u"group_g1"_s;
    conversation.groupID = u"g1"_s;
    return conversation;
}

ImConversation direct()
{
    ImConversation conversation;
    conversation.conversationID = u"c2c_peer"_s;
    conversation.userID = u"peer"_s;
    return conversation;
}

// The nickname is the id in upper case, so a result that mixes up the two shows in the comparison.
// The letter decides which header the member is listed under.
GroupMemberInfo member(const QString &id, const QString &letter)
{
    GroupMemberInfo info;
    info.member.userID = id;
    info.member.nickName = id.toUpper();
    info.firstLetter = letter;
    return info;
}

// Types `text`: keys for ASCII, an input method's commit for the rest.
void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, char(c.unicode()));
            continue;
        }
        // QTest::keyClick takes a char here, which cannot hold these characters. The commit
        // carries one code unit at a time, so this suits characters such as ＠ but would split a
        // surrogate pair.
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QCoreApplication::sendEvent(widget, &commit);
    }
}

// A composer on a client that never connects, with a mention picker that
// answers from `answer` and counts its openings.
struct Composer
{
    explicit Composer(const ImConversation &open)
    {
        // The conversation is set before the view is built, so the view starts in the group or
        // one-to-one state the test asks for.
        client.current.set(open);
        SendMsgView::Sources sources{*client.composer, *client.messages, client.current};
        sources.groupMembers = &members;
        // The lambda keeps this, so a Composer must stay where it was constructed. It reads answer
        // at the time of the pick, which lets a test set it after construction; left unset, it
        // acts as a cancelled pick.
        sources.pickMentions = [this](QWidget *, const QList<GroupMemberListEntry> &) {
            ++pickerOpened;
            return answer;
        };
        view = std::make_unique<SendMsgView>(sources);
        view->resize(600, 180);
        view->show();
        view->input()->setFocus();
    }

    // Reads the composer's state, not the widget. Tests compare it with underlyingText() to see
    // that the two agree.
    QString text() const { return client.composer->textFieldProvider().value().text; }
    QList<int> starts() const
    {
        QList<int> result;
        for (const MentionInfo &mention : client.composer->textFieldProvider().value().mentions)
            result << mention.startIndex;
        return result;
    }
    void settle() const
    {
        // Gives queued work a few rounds to run. Waiting for a condition would not do, because
        // some cases expect that nothing further happens.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    ChatClient client;
    GroupMemberListNotifier members;
    std::optional<QList<MentionInfo>> answer;
    int pickerOpened = 0;
    // Declared last and therefore destroyed first, while the client, the member list and the
    // answer it refers to still exist.
    std::unique_ptr<SendMsgView> view;
};

} // namespace

class TestComposerWidgets : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after the temporary directory, so the context and its preferences store are gone
    // before the directory is removed.
    std::unique_ptr<AppContext> m_context;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The preferences go to a file in the temporary directory, so the run does not touch the
        // user's settings.
        m_context = std::make_unique<AppContext>(
            AppConfig::load({}), std::make_unique<PreferencesStore>(m_dir.filePath(u"prefs.ini"_s)));
    }

    void inputShowsPicturesAndMapsIndices()
    {
        ComposerInput input;
        QSignalSpy edits(&input, &ComposerInput::edited);
        const QString text = u"a"_s + kSmile + u"b[TUIEmoji_Nope]\n"_s + kSmile;
        // The caret is given in code units of the underlying text: 1 for "a" plus 16 for the code
        // is 17. In the document the same place is position 2, after "a" and one picture.
        input.showText(text, 17);
        QCOMPARE(input.underlyingText(), text);
        QCOMPARE(picturesIn(*input.document()), 2);
        // A code outside the table stays as it is written.
        QVERIFY(input.toPlainText().contains(u"[TUIEmoji_Nope]"_s));
        QCOMPARE(input.caret(), 17);
        QCOMPARE(input.textCursor().position(), 2);
        QCOMPARE(edits.size(), 0); // its own changes are no edits

        // Typing at the caret must report the complete text with codes, not the document's
        // characters, and the caret one further on at 18.
        QTest::keyClicks(&input, u"x"_s);
        QCOMPARE(edits.size(), 1);
        QCOMPARE(edits.last().at(0).toString(), u"a"_s + kSmile + u"xb[TUIEmoji_Nope]\n"_s + kSmile);
        QCOMPARE(edits.last().at(1).toInt(), 18);

        // Copying gives the codes.
        input.selectAll();
        input.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), edits.last().at(0).toString());

        // Pasting takes the plain text only.
        input.showText(QString(), 0);
        auto *mime = new QMimeData;
        // The HTML differs from the plain text in weight and in carrying an image, so either one
        // turning up in the input would show that the HTML was used.
        mime->setHtml(u"<b>bold</b><img src=\"file:///etc/passwd\">"_s);
        mime->setText(u"bold"_s);
        // The clipboard takes ownership of the mime data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(mime);
        input.paste();
        QCOMPARE(input.underlyingText(), u"bold"_s);
        QCOMPARE(picturesIn(*input.document()), 0);
        QVERIFY(!input.document()->begin().begin().fragment().charFormat().font().bold());
    }

    void typedCodeBecomesAPicture()
    {
        Composer composer(direct());
        // The code arrives key by key and is complete only at its closing bracket. The state has
        // the full text at once, while the picture is waited for.
        QTest::keyClicks(composer.view->input(), u"hi "_s + kSmile);
        QCOMPARE(composer.text(), u"hi "_s + kSmile);
        QTRY_COMPARE(picturesIn(*composer.view->input()->document()), 1);
        QCOMPARE(composer.view->input()->underlyingText(), u"hi "_s + kSmile);
        // Replacing the code with a picture must not move the caret: it stays at 3 + 16 = 19 code
        // units although the document now holds four characters.
        QCOMPARE(composer.view->input()->caret(), 3 + int(kSmile.size()));
    }

    void enterSendsAndShiftEnterBreaksTheLine()
    {
        Composer composer(direct());
        QSignalSpy sent(composer.view.get(), &SendMsgView::sent);
        ComposerInput *input = composer.view->input();
        // Blank: nothing is sent and the text stays.
        QTest::keyClicks(input, u"   "_s);
        QTest::keyClick(input, Qt::Key_Return);
        QCOMPARE(sent.size(), 0);
        QCOMPARE(composer.text(), u"   "_s);
        QVERIFY(!composer.view->sendButton()->isEnabled());

        QTest::keyClicks(input, u"a"_s);
        // Shift+Return has to start a new block, which reads back as "\n" in the underlying text;
        // the block count of 2 below confirms it.
        QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(input, u"b"_s);
        QCOMPARE(sent.size(), 0);
        QCOMPARE(composer.text(), u"   a\nb"_s);
        QCOMPARE(input->document()->blockCount(), 2);
        // Key_Enter is the keypad key and Key_Return the main one. The blank case used Return, so
        // this send covers the other key.
        QTest::keyClick(input, Qt::Key_Enter);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(composer.text(), QString());
        QVERIFY(input->underlyingText().isEmpty());
    }

    void mentionPickerTrigger_data()
    {
        QTest::addColumn<bool>("inGroup");
        QTest::addColumn<QString>("before");   // typed first, then Home
        QTest::addColumn<QString>("typed");    // typed at the start
        QTest::addColumn<int>("opened");
        QTest::newRow("group, @ at the end") << true << QString() << u"ab@"_s << 1;
        QTest::newRow("group, full-width ＠") << true << QString() << u"ab＠"_s << 1;
        QTest::newRow("group, @ typed in front of text") << true << u"cd"_s << u"@"_s << 1;
        QTest::newRow("one-to-one") << false << QString() << u"ab@"_s << 0;
        // The text still ends in "@" while more is typed in front of it.
        QTest::newRow("typing after a cancelled pick") << true << u"@"_s << u"xyz"_s << 1;
    }

    void mentionPickerTrigger()
    {
        QFETCH(bool, inGroup);
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(int, opened);
        Composer composer(inGroup ? group() : direct());
        type(composer.view->input(), before);
        // Lets the picker for the first text open before the caret moves. Openings from both
        // phases go into the same count.
        composer.settle();
        QTest::keyClick(composer.view->input(), Qt::Key_Home);
        type(composer.view->input(), typed);
        composer.settle();
        QCOMPARE(composer.pickerOpened, opened);
    }

    void pickedMembersAndDeletingIntoAMention()
    {
        Composer composer(group());
        // The last value is the order of picking here, not a place in the text. The composer has
        // to replace it with the real start index.
        composer.answer = QList<MentionInfo>{{u"u_ann"_s, u"Ann"_s, 0}, {u"u_bo"_s, u"Bo"_s, 1}};
        QTest::keyClicks(composer.view->input(), u"hello @"_s);
        QTRY_COMPARE(composer.pickerOpened, 1);
        QCOMPARE(composer.text(), u"hello @Ann @Bo "_s);
        // "hello " takes 6 code units, so Ann's mention starts at 6. "@Ann " is 5 long, which puts
        // Bo at 11, and "@Bo " is 4 long, which puts the caret at 15.
        QCOMPARE(composer.starts(), (QList<int>{6, 11}));
        QTRY_COMPARE(composer.view->input()->underlyingText(), u"hello @Ann @Bo "_s);
        QCOMPARE(composer.view->input()->caret(), 15);

        // One backspace after Ann's trailing space takes Ann whole; Bo moves back.
        QTextCursor caret = composer.view->input()->textCursor();
        // Position 11 lies just after the space behind Ann. The backspace removes 6 to 11, so Bo
        // moves from 11 to 6 and the caret ends at 6 as well.
        caret.setPosition(11);
        composer.view->input()->setTextCursor(caret);
        QTest::keyClick(composer.view->input(), Qt::Key_Backspace);
        QCOMPARE(composer.text(), u"hello @Bo "_s);
        QCOMPARE(composer.starts(), (QList<int>{6}));
        QTRY_COMPARE(composer.view->input()->underlyingText(), u"hello @Bo "_s);
        QCOMPARE(composer.view->input()->caret(), 6);
    }

    void emojiPickInsertsAtTheCaret()
    {
        Composer composer(group());
        // Writing the state directly must update the view too: the caret goes to 1, between "h"
        // and "i", and Bo's mention is recorded at 3.
        composer.client.composer->textFieldProvider().set(
            ComposerText{u"hi @Bo x"_s, 1, {{u"u_bo"_s, u"Bo"_s, 3}}});
        QCOMPARE(composer.view->input()->caret(), 1);
        QTest::mouseClick(composer.view->button(u"emoji"_s), Qt::LeftButton);
        QVERIFY(composer.view->emojiPopup() && composer.view->emojiPopup()->isVisible());
        QCOMPARE(composer.view->emojiPopup()->size(), QSize(400, 260));
        EmojiPicker *picker = composer.view->emojiPicker();
        QTRY_VERIFY(picker->isReady());
        QListView *grid = picker->content();
        const QModelIndex like = grid->model()->index(61, 0);
        QCOMPARE(like.data(Qt::AccessibleTextRole).toString(), u"[赞]"_s);
        // The sticker is the last of 62 and may lie below the visible part. Without scrolling, its
        // rectangle could fall outside the viewport and the click would miss it.
        grid->scrollTo(like);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(like).center());
        const QString like61 = u"[TUIEmoji_Like]"_s;
        QCOMPARE(composer.text(), u"h"_s + like61 + u"i @Bo x"_s);
        // The inserted code is 15 code units long and stands before the mention, so the start
        // index moves from 3 to 18. The caret moves from 1 to 16.
        QCOMPARE(composer.starts(), (QList<int>{3 + int(like61.size())}));
        QCOMPARE(composer.view->input()->underlyingText(), composer.text());
        QCOMPARE(composer.view->input()->caret(), 1 + int(like61.size()));
        QCOMPARE(picturesIn(*composer.view->input()->document()), 1);
    }

    void replyPreviewAndRecordingBar()
    {
        Composer composer(direct());
        QVERIFY(!composer.view->replyPreview()->isVisible());
        ImMessage message;
        message.sender = u"peer"_s;
        message.nickName = u"<b>Peer</b>"_s;
        message.elemType = ImElemType::Text;
        message.textElem = ImTextElem{u"see "_s + kSmile};
        composer.client.composer->reply(message);
        QVERIFY(composer.view->replyPreview()->isVisible());
        // The preview shows the nickname's tags literally and puts the emoji's readable name in
        // place of its code.
        QCOMPARE(composer.view->replyText()->text(), u"<b>Peer</b>: see [微笑]"_s);
        QCOMPARE(composer.view->replyText()->textFormat(), Qt::PlainText);
        QTest::mouseClick(composer.view->button(u"closeReply"_s), Qt::LeftButton);
        QVERIFY(!composer.client.composer->replyMessageProvider().value());
        QVERIFY(!composer.view->replyPreview()->isVisible());

        QBuffer pcm;
        pcm.open(QIODevice::ReadWrite);
        const media::PcmFormat format; // 16 kHz mono, 16-bit
        // Recording runs on an in-memory device, so the test needs no audio hardware.
        QVERIFY(composer.client.composer->startRecordingFrom(&pcm, format));
        QVERIFY(composer.view->isRecordingShown());
        QCOMPARE(composer.view->recordingBar()->height(), 45);
        QTRY_VERIFY(composer.client.composer->recordDurationProvider().value() >= 1);
        // The expected text is built from the current duration instead of a fixed 1, so a slow run
        // that has reached 2 seconds still passes. The number is padded to two digits, giving
        // "01".
        QCOMPARE(composer.view->recordingBar()->durationText(),
                 u"录音中 00:%1"_s.arg(composer.client.composer->recordDurationProvider().value(), 2, 10, QLatin1Char('0')));
        QTest::mouseClick(composer.view->button(u"cancelRecording"_s), Qt::LeftButton);
        QVERIFY(!composer.view->isRecordingShown());
    }

    void recordingBarFigures_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("level");
        QTest::addColumn<QList<int>>("bars");
        QTest::newRow("silent") << 0 << u"录音中 00:00"_s << 0.0 << QList<int>{4, 4, 4, 4, 4, 4};
        // At full level the bars grow by 2 px from one to the next, starting at 4. The heights in
        // the three rows fit 4 + 2 x index x level: bar 5 is 14 here, 9 at half level and 4 in
        // silence.
        QTest::newRow("loud") << 65 << u"录音中 01:05"_s << 1.0 << QList<int>{4, 6, 8, 10, 12, 14};
        QTest::newRow("half") << 59 << u"录音中 00:59"_s << 0.5 << QList<int>{4, 5, 6, 7, 8, 9};
    }

    void recordingBarFigures()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QFETCH(double, level);
        QFETCH(QList<int>, bars);
        RecordingBar bar;
        bar.setDuration(seconds);
        QCOMPARE(bar.durationText(), text);
        QCOMPARE(bar.accessibleName(), text);
        QList<int> heights;
        // The height depends on the bar's index and the level alone, so it can be checked without
        // drawing or feeding sound to the bar.
        for (int i = 0; i < 6; ++i)
            heights << RecordingBar::barHeight(i, level);
        QCOMPARE(heights, bars);
    }

    void everyButtonIsNamed()
    {
        Composer composer(direct());
        // The search is recursive and includes hidden buttons, so those in parts not currently
        // shown need a name and a tooltip too.
        for (QPushButton *button : composer.view->findChildren<QPushButton *>()) {
            QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->objectName()));
            QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->objectName()));
        }
        QCOMPARE(composer.view->input()->accessibleName(), u"消息输入框"_s);
        QVERIFY(!composer.view->button(u"history"_s)->isEnabled());
        QCOMPARE(composer.view->sendButton()->text(), u"发送(S)"_s);
    }

    void emojiPickerGridAndPicks()
    {
        // Declared before the picker because its callback refers to this list, which therefore
        // outlives it.
        QList<QVariantMap> picks;
        EmojiPicker picker([&](const QVariantMap &map) { picks << map; });
        picker.resize(400, 260);
        picker.show();
        QTRY_VERIFY(picker.isReady());
        const QList<EmojiPickerModel> &lists = EmojiPickerConfig::customStickerLists();
        QCOMPARE(lists.size(), 1);
        const EmojiPickerModel &all = lists.first();
        QCOMPARE(all.name, u"All Stickers"_s);
        QCOMPARE(all.iconPath, u"assets/emoji/emoji_0.png"_s);
        QCOMPARE(all.stickers.size(), 62);
        QCOMPARE(all.stickers.at(58), (EmojiPickerModelItem{u"[TUIEmoji_666]"_s, u"assets/emoji/emoji_58.png"_s}));
        // 62 stickers and one blank row.
        QCOMPARE(picker.content()->model()->rowCount(), 62 + all.rowNum);
        // The row after the last sticker is filler: without item flags it can be neither selected
        // nor activated.
        QCOMPARE(picker.content()->model()->index(62, 0).flags(), Qt::NoItemFlags);
        const QModelIndex first = picker.content()->model()->index(0, 0);
        QTest::mouseClick(picker.content()->viewport(), Qt::LeftButton, {}, picker.content()->visualRect(first).center());
        QCOMPARE(picks.size(), 1);
        // The code keeps its brackets in the reported name. The sticker index is 0 because it is
        // the index of the list, as the test of picked names shows, not the sticker's place in it.
        QCOMPARE(picks.first(), (QVariantMap{{u"type"_s, 0}, {u"name"_s, kSmile}, {u"stickerIndex"_s, 0},
                                             {u"eventType"_s, u"stickClick"_s}}));
        // The cells of one row share a line: rowNum columns.
        const QModelIndex lastOfRow = picker.content()->model()->index(all.rowNum - 1, 0);
        const QModelIndex nextRow = picker.content()->model()->index(all.rowNum, 0);
        // Cells rowNum - 1 and 0 share a top edge and cell rowNum lies lower, which together pin
        // the number of columns.
        QCOMPARE(picker.content()->visualRect(lastOfRow).top(), picker.content()->visualRect(first).top());
        QVERIFY(picker.content()->visualRect(nextRow).top() > picker.content()->visualRect(first).top());
        // The active tab again does nothing.
        picker.setActiveIndex(0);
        QCOMPARE(picker.activeIndex(), 0);

        // QVariantMap keeps its keys sorted, so the expected names are in alphabetical order and
        // not in the order they are filled in.
        QCOMPARE(all.toMap().keys(), (QStringList{u"iconPath"_s, u"iconSize"_s, u"index"_s, u"name"_s, u"rowNum"_s,
                                                  u"stickers"_s, u"type"_s}));
        QCOMPARE(all.stickers.first().toMap(), (QVariantMap{{u"name"_s, kSmile}, {u"path"_s, all.iconPath}}));
        QCOMPARE(toString(StickerDeviceScreenType::desktop), u"StickerDeviceScreenType.desktop"_s);
    }

    void pickedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reported");
        QTest::newRow("emoji code keeps its brackets") << u"[TUIEmoji_Like]"_s << u"[TUIEmoji_Like]"_s;
        QTest::newRow("upper-case prefix") << u"[TUIEMOJI_X]"_s << u"[TUIEMOJI_X]"_s;
        // Brackets are stripped from names in general; the two rows above are the exception,
        // recognised by the prefix whatever its case.
        QTest::newRow("other bracketed name") << u"[cat]"_s << u"cat"_s;
        QTest::newRow("no brackets") << u"cat"_s << u"cat"_s;
    }

    void pickedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, reported);
        EmojiPickerModel model;
        model.type = 3;
        model.index = 2;
        const QVariantMap map = EmojiPicker::selection(model, {name, {}});
        QCOMPARE(map.value(u"name"_s).toString(), reported);
        // The list was given index 2, and that is what comes back as stickerIndex. A caller cannot
        // tell from it which sticker was picked; the name does that.
        QCOMPARE(map.value(u"stickerIndex"_s).toInt(), 2);
        QCOMPARE(map.value(u"type"_s).toInt(), 3);
    }

    void deviceClass_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("desktop");
        QTest::newRow("1280x800 laptop") << 1280.0 << 800.0 << true;   // 15.7"
        QTest::newRow("phone") << 390.0 << 844.0 << false;            // 9.7"
        // The size is the diagonal at 96 px to the inch: the root of 576² + 768² is 960, and 960 /
        // 96 = 10. The limit itself counts as desktop.
        QTest::newRow("exactly ten inches") << 576.0 << 768.0 << true; // 960 px
        // Comparisons with NaN are false, so the code must ask whether the size is below the limit
        // and fall through to desktop. Turning the comparison round would change this row.
        QTest::newRow("not a number") << qQNaN() << 100.0 << true;
    }

    void deviceClass()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, desktop);
        QCOMPARE(EmojiPickerUtils::deviceTypeOf(width, height) == StickerDeviceScreenType::desktop, desktop);
    }

    void groupAtDialogFinishes()
    {
        GroupMemberListNotifier members;
        GroupMemberInfo preTicked = member(u"ann"_s, u"A"_s);
        preTicked.isSelected = true; // the caller's flag: the dialog starts unticked
        // The list gains a header per letter, so the rows are 0 A, 1 ann, 2 B, 3 bo and 4 bea.
        // Members under one letter keep the order given here, with bo before bea.
        members.setGroupMemberList({preTicked, member(u"bo"_s, u"B"_s), member(u"bea"_s, u"B"_s)});
        AvatarCache &avatars = AvatarCache::of(m_context->headManager());
        GroupAtDialog dialog(members.value(), avatars);
        QCOMPARE(dialog.memberList()->model()->rowCount(), 5); // A, ann, B, bo, bea
        QCOMPARE(dialog.memberList()->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(), u"ANN"_s);
        dialog.toggle(0); // a header: nothing
        // bea is ticked before ann, yet the result lists ann first: the order and the numbering
        // follow the list, not the ticking.
        dialog.toggle(4);
        dialog.toggle(1);
        QVERIFY(dialog.memberList()->model()->index(1, 0).data(Qt::AccessibleTextRole).toString().contains(u"已选"_s));
        // Mentioning everybody finishes the dialog and adds its entry after the ticked members, so
        // it gets the next number, 2.
        QTest::mouseClick(dialog.atAllButton(), Qt::LeftButton);
        const QList<MentionInfo> expected{{u"ann"_s, u"ANN"_s, 0}, {u"bea"_s, u"BEA"_s, 1},
                                          {MentionInfo::kAtAllUserId, u"所有人"_s, 2}};
        QCOMPARE(dialog.outcome().value(), expected);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // "选好了" leaves everybody out; the ticks are cleared.
        QList<GroupMemberListEntry> entries = members.value(); // ann ticked
        // Row 3 is bo. std::get throws if the entry is a header, so a change in the list's layout
        // would show up here.
        std::get<GroupMemberInfo>(entries[3]).isSelected = true;
        // The false leaves out the entry for everybody. The call also clears the ticks in the list
        // passed to it, which the loop below checks, skipping the headers.
        QCOMPARE(GroupAtDialog::done(entries, false),
                 (QList<MentionInfo>{{u"ann"_s, u"ANN"_s, 0}, {u"bo"_s, u"BO"_s, 1}}));
        for (const GroupMemberListEntry &entry : entries) {
            if (const auto *info = std::get_if<GroupMemberInfo>(&entry))
                QVERIFY(!info->isSelected);
        }

        // The close button gives nothing; no members shows the empty state.
        GroupAtDialog empty({}, avatars);
        QVERIFY(empty.showsEmptyState());
        QCOMPARE(empty.closeButton()->toolTip(), u"关闭"_s);
        QTest::mouseClick(empty.closeButton(), Qt::LeftButton);
        QCOMPARE(empty.result(), int(QDialog::Rejected));
        // A closed dialog has no outcome at all, which callers can tell apart from an accepted but
        // empty list of mentions.
        QVERIFY(!empty.outcome());
    }
};

QTEST_MAIN(TestComposerWidgets)
#include "test_composer_widgets.moc"
