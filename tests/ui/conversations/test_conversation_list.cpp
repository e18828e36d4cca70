// The conversation list screen against a live stand-in: the model's narrow
// updates, opening a conversation and its badge, a received message moving
// its row, folders by drag and drop and by their menu, the row menu, the
// folder panel, the search card and the connection state.

#include "chat_ui_fixture.h"
#include "drawn_text_recorder.h"
#include "im/group/tim_group_service.h"
#include "ui/chat/chat_screen.h"
#include "ui/conversations/conversation_list_model.h"
#include "ui/conversations/conversation_list_view.h"
#include "ui/conversations/folder_panel.h"
#include "ui/conversations/conversation_column.h"
#include "ui/conversations/search_card.h"
#include "ui/conversations/conversation_row_actions.h"
#include "ui/components/right_slide_panel.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/dialogs/dialog_action_bar.h"
#include "ui/dialogs/input_dialog.h"
#include "ui/special_text/peer_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QSignalSpy>
#include <QtTest>

using namespace zelko;
using namespace chatui;
using sign_in_fixture::waitUntil;

namespace {

ZelkoConversation row(const QString &id, qint64 timestamp, int unread = 0)
{
    ZelkoConversation r;
    r.conversation.conversationID = id;
    r.conversation.showName = id.toUpper();
    r.conversation.unreadCount = unread;
    ImMessage last;
    last.timestamp = timestamp;
    last.elemType = ImElemType::Text;
    last.textElem = ImTextElem{QStringLiteral("<b>not bold</b>")};
    r.conversation.lastMessage = last;
    return r;
}

QStringList idsOf(const ConversationListModel &model)
{
    QStringList ids;
    for (int i = 0; i < model.rowCount(); ++i)
        ids << model.index(i).data(ConversationListModel::ConversationIdRole).toString();
    return ids;
}

QStringList entryTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts << action->text();
    return texts;
}

// Drags the row `from` of a list view onto the row `to` with the mouse
// (press, moves past the drag distance, release); true when the view
// reported a drop. While the row is dragged, its card follows the pointer.
bool dragOnto(ConversationListView &view, int from, int to)
{
    QSignalSpy dropped(&view, &ConversationListView::rowDropped);
    QWidget *viewport = view.viewport();
    const QPoint start = view.visualRect(view.model()->index(from, 0)).center();
    const QPoint end = view.visualRect(view.model()->index(to, 0)).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    const QPoint step(0, (end.y() >= start.y() ? 1 : -1) * (QApplication::startDragDistance() + 2));
    QTest::mouseMove(viewport, start + step);
    auto *card = view.window()->findChild<QLabel *>(QStringLiteral("dragCard"));
    const bool cardShown = card && card->isVisible();
    QTest::mouseMove(viewport, end);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    if (!cardShown || view.window()->findChild<QLabel *>(QStringLiteral("dragCard")))
        return false;
    return dropped.size() == 1 &&
           dropped.at(0).at(1).value<QModelIndex>().data(ConversationListModel::ConversationIdRole) ==
               view.model()->index(to, 0).data(ConversationListModel::ConversationIdRole);
}

} // namespace

class ConversationListTest : public QObject
{
    Q_OBJECT

    Clients m_clients;
    QString m_me, m_bob, m_carol;
    std::unique_ptr<AppContext> m_a, m_b, m_c;
    std::unique_ptr<ChatSessionView> m_view;

    ConversationListModel &model() { return *m_view->sessionList()->model(); }
    ConversationListView &list() { return *m_view->sessionList()->listView(); }
    TimSessionService &sessions() { return m_a->timSessionService(); }
    int modelRow(const QString &id) { return model().rowOf(id); }
    QString c2c(const QString &user) { return ConversationId::c2c(user); }

    void clickRow(const QString &id)
    {
        const int at = modelRow(id);
        QVERIFY(at >= 0);
        list().scrollTo(model().index(at));
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, list().visualRect(model().index(at)).center());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_clients.start());
        const QStringList ids = m_clients.newUsers({QStringLiteral("me"), QStringLiteral("bob"), QStringLiteral("carol")});
        QCOMPARE(ids.size(), 3);
        m_me = ids[0];
        m_bob = ids[1];
        m_carol = ids[2];
        m_a = m_clients.signIn(m_me);
        m_b = m_clients.signIn(m_bob);
        m_c = m_clients.signIn(m_carol);
        QVERIFY(m_a && m_b && m_c);
        QVERIFY(Clients::send(*m_c, m_me, QStringLiteral("hello from carol")));
        QTest::qWait(1100); // a second later: the order key is in seconds
        QVERIFY(Clients::send(*m_b, m_me, QStringLiteral("hello from bob")));
        QVERIFY(waitUntil([&] { return rowIndexOf(*m_a, c2c(m_bob)) == 0 && rowIndexOf(*m_a, c2c(m_carol)) == 1; }));
        m_view = std::make_unique<ChatSessionView>(*m_a);
        m_view->resize(1000, 700);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void cleanupTestCase()
    {
        m_view.reset();
        m_c.reset();
        m_b.reset();
        m_a.reset();
    }

    // A re-sorted list moves the row; a changed count touches only its roles;
    // added and removed rows are inserted and removed; never a reset.
    void modelAppliesNarrowChanges()
    {
        ConversationListModel model([](const ImConversation &c) { return c.showName; });
        model.setRows({row(QStringLiteral("a"), 30), row(QStringLiteral("b"), 20), row(QStringLiteral("c"), 10)});
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        model.setRows({row(QStringLiteral("c"), 40, 1), row(QStringLiteral("a"), 30), row(QStringLiteral("b"), 20)});
        QCOMPARE(idsOf(model), (QStringList{"c", "a", "b"}));
        QCOMPARE(moved.size(), 1);
        QCOMPARE(changed.size(), 1);
        const QList<int> roles = changed.at(0).at(2).value<QList<int>>();
        QVERIFY(roles.contains(ConversationListModel::UnreadRole));
        QVERIFY(roles.contains(ConversationListModel::TimeRole));
        QVERIFY(!roles.contains(ConversationListModel::NameRole));

        changed.clear();
        model.setRows({row(QStringLiteral("c"), 40, 2), row(QStringLiteral("a"), 30), row(QStringLiteral("b"), 20)});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(), (QList<int>{ConversationListModel::UnreadRole,
                                                                        ConversationListModel::RowRole}));

        model.setRows({row(QStringLiteral("d"), 50), row(QStringLiteral("c"), 40, 2), row(QStringLiteral("b"), 20)});
        QCOMPARE(idsOf(model), (QStringList{"d", "c", "b"}));
        model.setRows({});
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(layout.size(), 0);
    }

    // Names and summaries are plain text; both roles a reader asks answer.
    void rowsAnswerDisplayAndAccessibleText()
    {
        ConversationListModel model([](const ImConversation &c) { return c.showName; });
        ZelkoConversation r = row(QStringLiteral("x"), 0, 250);
        r.conversation.groupAtInfoList = {ImGroupAtInfo{1, ImAtType::AtMe}, ImGroupAtInfo{2, ImAtType::AtAll}};
        model.setRows({r});
        const QModelIndex index = model.index(0);
        QCOMPARE(index.data(Qt::DisplayRole).toString(), QStringLiteral("X"));
        QCOMPARE(index.data(ConversationListModel::SummaryRole).toString(), QStringLiteral("<b>not bold</b>"));
        QCOMPARE(index.data(ConversationListModel::MentionRole).toInt(), 2); // the last entry wins
        QCOMPARE(index.data(ConversationListModel::TimeRole).toString(), QString()); // timestamp 0
        const QString spoken = index.data(Qt::AccessibleTextRole).toString();
        QVERIFY(spoken.contains(QStringLiteral("250")));
        QVERIFY(spoken.contains(QStringLiteral("[@所有人]")));
        QVERIFY(!spoken.contains(QStringLiteral("[有人@我]")));
    }

    // A click closes the chat settings panel (from its sub-page too), opens
    // the conversation and clears its badge; a second click closes it.
    void openClearsBadge()
    {
        QTRY_VERIFY(model().index(modelRow(c2c(m_bob))).data(ConversationListModel::UnreadRole).toInt() > 0);
        TimGroupService &groups = m_a->timGroupService();
        groups.showSettingProvider().set(true);
        groups.showMoreSettingProvider().set(true);
        groups.settingTypeProvider().set(QStringLiteral("member"));
        clickRow(c2c(m_bob));
        QVERIFY(!groups.showSettingProvider().value());
        QVERIFY(!groups.showMoreSettingProvider().value());
        QVERIFY(!groups.settingTypeProvider().value().has_value());
        QTRY_COMPARE(sessions().currentConversationProvider().value().value_or(ImConversation{}).conversationID,
                     c2c(m_bob));
        QTRY_COMPARE_WITH_TIMEOUT(
            model().index(modelRow(c2c(m_bob))).data(ConversationListModel::UnreadRole).toInt(), 0, 15000);
        QCOMPARE(list().backgroundOf(c2c(m_bob), false).isValid(), true);
        QTRY_COMPARE(list().backgroundOf(c2c(m_bob), false), ConversationListView::kOpenColour);
        clickRow(c2c(m_bob));
        QTRY_VERIFY(!sessions().currentConversationProvider().value().has_value());
    }

    // A message in another conversation moves its row to the top with a
    // badge, as a move of that row (no reset).
    void receivedMessageMovesRowUp()
    {
        QSignalSpy reset(&model(), &QAbstractItemModel::modelReset);
        QSignalSpy moved(&model(), &QAbstractItemModel::rowsMoved);
        QTest::qWait(1100); // the order key is in seconds: a tie has no defined order
        QVERIFY(Clients::send(*m_b, m_me, QStringLiteral("bob again")));
        QTRY_COMPARE_WITH_TIMEOUT(model().index(modelRow(c2c(m_bob))).data(ConversationListModel::SummaryRole).toString(),
                                  QStringLiteral("bob again"), 15000);
        QCOMPARE(modelRow(c2c(m_bob)), 0);
        QTest::qWait(1100);
        const bool carolBelow = modelRow(c2c(m_carol)) > 0;
        moved.clear();
        QVERIFY(Clients::send(*m_c, m_me, QStringLiteral("carol again")));
        QTRY_COMPARE_WITH_TIMEOUT(modelRow(c2c(m_carol)), 0, 15000);
        QTRY_VERIFY(model().index(0).data(ConversationListModel::UnreadRole).toInt() > 0);
        QCOMPARE(model().index(0).data(ConversationListModel::SummaryRole).toString(), QStringLiteral("carol again"));
        QVERIFY(carolBelow);
        QVERIFY(moved.size() >= 1);
        QCOMPARE(reset.size(), 0);
    }

    // Arrow keys move the keyboard row; Enter opens it.
    void arrowKeysMoveTheRow()
    {
        list().setFocus();
        QTRY_VERIFY(list().hasFocus());
        list().setCurrentIndex(model().index(0));
        QTest::keyClick(&list(), Qt::Key_Down);
        QCOMPARE(list().currentIndex().row(), 1);
        QCOMPARE(list().targetBackgroundOf(model().index(1).data(ConversationListModel::ConversationIdRole).toString(), false),
                 ConversationListView::kHotColour);
        QTest::keyClick(&list(), Qt::Key_Up);
        QCOMPARE(list().currentIndex().row(), 0);
        QTest::keyClick(&list(), Qt::Key_Return);
        QTRY_COMPARE(sessions().currentConversationProvider().value().value_or(ImConversation{}).conversationID,
                     model().index(0).data(ConversationListModel::ConversationIdRole).toString());
        sessions().currentConversationProvider().set(std::nullopt);
    }

    // A row dragged with the mouse onto a folder row joins the folder; onto
    // another conversation nothing happens, onto itself it is no drop, and a
    // drag can be cancelled with Escape. The folder opens in the panel, whose
    // row menu has no pin entry and moves the row out of the folder.
    void folderDragAndDrop()
    {
        const QString folder = QStringLiteral("工作");
        QCOMPARE(QCoro::waitFor(sessions().createConversationGroup(folder)), 0);
        const QString folderId = ConversationId::folder(folder);
        QTRY_VERIFY(modelRow(folderId) >= 0);

        QVERIFY(!dragOnto(list(), modelRow(c2c(m_bob)), modelRow(c2c(m_bob)))); // onto itself: refused
        const QStringList before = idsOf(model());
        QVERIFY(dragOnto(list(), modelRow(c2c(m_bob)), modelRow(c2c(m_carol)))); // onto a conversation: nothing
        QTest::qWait(300);
        QCOMPARE(idsOf(model()), before);

        // Escape ends a drag without a drop; the released button then clicks nothing.
        {
            QSignalSpy dropped(&list(), &ConversationListView::rowDropped);
            const QPoint from = list().visualRect(model().index(modelRow(c2c(m_bob)))).center();
            const QPoint to = list().visualRect(model().index(modelRow(folderId))).center();
            list().setFocus();
            QTest::mousePress(list().viewport(), Qt::LeftButton, {}, from);
            QTest::mouseMove(list().viewport(), to);
            QVERIFY(list().isDragged(c2c(m_bob)));
            QTest::keyClick(&list(), Qt::Key_Escape);
            QVERIFY(!list().isDragged(c2c(m_bob)));
            QTest::mouseRelease(list().viewport(), Qt::LeftButton, {}, to);
            QCOMPARE(dropped.size(), 0);
            QVERIFY(!sessions().showHideSessionProvider().value());
        }

        QVERIFY(dragOnto(list(), modelRow(c2c(m_bob)), modelRow(folderId)));
        QTRY_COMPARE_WITH_TIMEOUT(modelRow(c2c(m_bob)), -1, 15000);
        const ZelkoConversation &folderRow = model().rowAt(modelRow(folderId));
        QCOMPARE(folderRow.members.value_or(QList<ImConversation>{}).size(), 1);

        // The folder panel.
        clickRow(folderId);
        QTRY_VERIFY(sessions().showHideSessionProvider().value());
        QTRY_VERIFY(m_view->folderPanel()->isVisible());
        HideSessionView &panel = *m_view->folderView();
        QCOMPARE(panel.titleLabel()->text(), folder);
        QTRY_COMPARE(panel.model()->rowCount(), 1);
        std::unique_ptr<SessionRowMenu> menu(panel.rowActions().buildMenu(panel.model()->rowAt(0), folder));
        const QStringList entries = entryTexts(*menu);
        QCOMPARE(entries.size(), 4); // no pin entry in the folder panel
        QCOMPARE(entries.mid(1), (QStringList{QStringLiteral("消息免打扰"), QStringLiteral("移出该分组"), QStringLiteral("删除")}));
        menu->entry(QStringLiteral("移出该分组"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(panel.model()->rowCount(), 0, 15000);
        QTRY_VERIFY(modelRow(c2c(m_bob)) >= 0);
        QTest::mouseClick(panel.backButton(), Qt::LeftButton);
        QVERIFY(!sessions().showHideSessionProvider().value());
        QTRY_VERIFY(!m_view->folderPanel()->isVisible());
    }

    // The folder menu: its entries, rename through the input dialog, delete
    // after the confirmation.
    void folderMenu()
    {
        const QString folderId = ConversationId::folder(QStringLiteral("工作"));
        QTRY_VERIFY(modelRow(folderId) >= 0);
        SessionRowActions &actions = m_view->sessionList()->rowActions();
        std::unique_ptr<SessionRowMenu> menu(actions.buildMenu(model().rowAt(modelRow(folderId)), {}));
        QCOMPARE(entryTexts(*menu), (QStringList{QStringLiteral("全部已读"), QStringLiteral("全部静音"),
                                                 QStringLiteral("重命名"), QStringLiteral("删除")}));
        QVERIFY(menu->entry(QStringLiteral("全部已读"))->property(SessionRowMenu::kKeepsOpen).toBool());
        QVERIFY(!menu->entry(QStringLiteral("重命名"))->property(SessionRowMenu::kKeepsOpen).toBool());

        answerNextDialog<InputDialog>([](InputDialog *dialog) {
            dialog->field()->setText(QStringLiteral("项目"));
            dialog->submit();
        });
        menu->entry(QStringLiteral("重命名"))->trigger();
        const QString renamedId = ConversationId::folder(QStringLiteral("项目"));
        QTRY_VERIFY_WITH_TIMEOUT(modelRow(renamedId) >= 0, 15000);
        QCOMPARE(modelRow(folderId), -1);

        menu.reset(actions.buildMenu(model().rowAt(modelRow(renamedId)), {}));
        answerNextDialog<ConfirmDialog>([](ConfirmDialog *dialog) { dialog->actionBar()->confirmButton()->click(); });
        menu->entry(QStringLiteral("删除"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(modelRow(renamedId), -1, 15000);
    }

    // The conversation menu: pin (and its label after), mute, mark read,
    // delete after the confirmation; the collapsed-chats entry has no menu.
    void rowMenuActions()
    {
        SessionRowActions &actions = m_view->sessionList()->rowActions();
        const QString carol = c2c(m_carol);
        std::unique_ptr<SessionRowMenu> menu(actions.buildMenu(model().rowAt(modelRow(carol)), {}));
        QCOMPARE(entryTexts(*menu).first(), QStringLiteral("置顶聊天"));
        QVERIFY(entryTexts(*menu).contains(QStringLiteral("收进折叠聊天")));
        menu->entry(QStringLiteral("置顶聊天"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(model().rowAt(0).conversation.isPinned, 15000);
        QCOMPARE(model().rowAt(0).conversation.conversationID, carol);
        menu.reset(actions.buildMenu(model().rowAt(modelRow(carol)), {}));
        QCOMPARE(entryTexts(*menu).first(), QStringLiteral("取消置顶"));
        QVERIFY(entryTexts(*menu).contains(QStringLiteral("消息免打扰")));

        menu->entry(QStringLiteral("消息免打扰"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(model().index(modelRow(carol)).data(ConversationListModel::MutedRole).toBool(), 15000);

        QVERIFY(Clients::send(*m_c, m_me, QStringLiteral("unread again")));
        QTRY_VERIFY_WITH_TIMEOUT(model().index(modelRow(carol)).data(ConversationListModel::UnreadRole).toInt() > 0,
                                 15000);
        menu.reset(actions.buildMenu(model().rowAt(modelRow(carol)), {}));
        menu->entry(QStringLiteral("标记已读"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(model().index(modelRow(carol)).data(ConversationListModel::UnreadRole).toInt(), 0,
                                  15000);

        answerNextDialog<ConfirmDialog>([](ConfirmDialog *dialog) { dialog->actionBar()->confirmButton()->click(); });
        menu->entry(QStringLiteral("删除"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(modelRow(carol), -1, 15000);

        ZelkoConversation collapsed;
        collapsed.conversation.conversationID = ConversationId::CollapsedChats;
        QVERIFY(actions.buildMenu(collapsed, {}) == nullptr);
    }

    // The card shows while the search text is not empty, with its sections
    // and their limits; "查看全部" shows every hit of its section.
    void searchCardSections()
    {
        SearchResult &card = *m_view->searchResult();
        QVERIFY(!card.isVisible());
        QTest::keyClicks(m_view->sessionList()->searchField(), QStringLiteral("zz"));
        QCOMPARE(sessions().searchSessionProvider().value(), QStringLiteral("zz"));
        QTRY_VERIFY(card.isVisible());
        QCOMPARE(card.geometry(), QRect(0, 54, 340, m_view->height() - 54));

        QList<LocalFriend> friends;
        for (int i = 0; i < 5; ++i)
            friends.append(LocalFriend{QStringLiteral("u%1").arg(i), {}, {{QStringLiteral("friend %1").arg(i), RunColor::Plain}}, {}});
        LocalMessageResult messages;
        messages.totalCount = 7;
        for (int i = 0; i < 5; ++i) {
            LocalMessage hit;
            hit.conversation.showName = QStringLiteral("chat %1").arg(i);
            hit.matchCount = 2;
            messages.items.append(hit);
        }
        QList<LocalGroup> groups{LocalGroup{{}, {{QStringLiteral("group"), RunColor::Plain}}}};
        sessions().searchLocalFriendProvider().set(friends);
        sessions().searchLocalMessageProvider().set(messages);
        sessions().searchGroupFriendProvider().set(groups);

        const SearchResultModel &rows = *card.model();
        auto texts = [&rows] {
            QStringList list;
            for (int i = 0; i < rows.rowCount(); ++i)
                list << rows.index(i).data(Qt::DisplayRole).toString();
            return list;
        };
        QStringList shown = texts();
        QCOMPARE(shown.mid(0, 5), (QStringList{QStringLiteral("联系人"), QStringLiteral("friend 0"), QStringLiteral("friend 1"),
                                               QStringLiteral("friend 2"), QStringLiteral("查看全部(5)")}));
        QCOMPARE(shown.mid(5, 2), (QStringList{QStringLiteral("群聊"), QStringLiteral("group")}));
        QCOMPARE(shown.at(7), QStringLiteral("聊天记录"));
        QCOMPARE(shown.size(), 11); // three message hits of seven
        QVERIFY(shown.at(8).contains(QStringLiteral("共找到2条")));
        // The search field and the card paint their rounded backgrounds themselves, with no style sheet.
        const QList<QWidget *> widgets = m_view->findChildren<QWidget *>();
        for (const QWidget *widget : widgets)
            QVERIFY2(widget->styleSheet().isEmpty(), widget->metaObject()->className());

        card.activate(4); // 查看全部(5)
        QCOMPARE(sessions().showLocalFriendCountProvider().value(), 10000);
        shown = texts();
        QCOMPARE(shown.mid(0, 6).last(), QStringLiteral("friend 4"));
        QVERIFY(!shown.join(u'|').contains(QStringLiteral("查看全部")));

        QTest::keyClick(m_view->sessionList()->searchField(), Qt::Key_Backspace);
        QTest::keyClick(m_view->sessionList()->searchField(), Qt::Key_Backspace);
        QTRY_VERIFY(!card.isVisible());
        QVERIFY(!sessions().searchLocalFriendProvider().value().has_value());
    }

    // The live search finds the received messages.
    void liveSearchFindsMessages()
    {
        QTest::keyClicks(m_view->sessionList()->searchField(), QStringLiteral("hello"));
        QTRY_VERIFY_WITH_TIMEOUT(sessions().searchLocalMessageProvider().value().has_value(), 15000);
        QVERIFY(sessions().searchLocalMessageProvider().value()->totalCount > 0);
        SearchResult &card = *m_view->searchResult();
        QTRY_VERIFY(card.model()->rowCount() > 0);
        QStringList sections;
        for (int i = 0; i < card.model()->rowCount(); ++i)
            sections << card.model()->index(i).data(Qt::DisplayRole).toString();
        QVERIFY(sections.contains(QStringLiteral("聊天记录")));
        m_view->sessionList()->searchField()->clear();
        sessions().search(QString());
        QTRY_VERIFY(!card.isVisible());
    }

    // A group hit of a group the user is in clears the search (box, text and
    // hits: the card closes), opens the group's conversation and asks for the
    // chat module; one of a group the user is not in asks for the join
    // dialog and leaves the search as it is.
    void groupHitFromTheSearch_data()
    {
        QTest::addColumn<int>("role");
        QTest::newRow("member") << ImMemberRole::Member;
        QTest::newRow("stranger") << ImMemberRole::None;
    }
    void groupHitFromTheSearch()
    {
        QFETCH(int, role);
        SearchResult &card = *m_view->searchResult();
        QLineEdit &field = *m_view->sessionList()->searchField();
        field.clear();
        QTest::keyClicks(&field, QStringLiteral("team"));
        QTRY_VERIFY(card.isVisible());
        LocalGroup hit;
        hit.group.groupID = QStringLiteral("team_%1").arg(role);
        hit.group.groupName = QStringLiteral("Team");
        hit.group.role = role;
        hit.nameRuns = {{QStringLiteral("Team"), RunColor::Plain}};
        sessions().searchGroupFriendProvider().set(QList<LocalGroup>{hit});
        QCOMPARE(card.model()->rowCount(), 2); // the header and the hit

        QSignalSpy opened(&card, &SearchResult::chatOpened);
        QSignalSpy join(&card, &SearchResult::joinGroupRequested);
        card.activate(1);
        const bool member = role != ImMemberRole::None;
        QCOMPARE(opened.count(), member ? 1 : 0);
        QCOMPARE(join.count(), member ? 0 : 1);
        if (member) {
            QCOMPARE(field.text(), QString());
            QCOMPARE(sessions().searchSessionProvider().value(), QString());
            QVERIFY(!sessions().searchGroupFriendProvider().value().has_value());
            QTRY_VERIFY(!card.isVisible());
            QVERIFY(sessions().currentConversationProvider().value());
            QCOMPARE(sessions().currentConversationProvider().value()->conversationID,
                     ConversationId::group(hit.group.groupID));
        } else {
            QCOMPARE(join.first().first().value<ImGroupInfo>().groupID, hit.group.groupID);
            QCOMPARE(field.text(), QStringLiteral("team"));
            QVERIFY(card.isVisible());
            field.clear();
            sessions().search(QString());
        }
    }

    // While the IM session is not up the column says so, with the reason;
    // the banner reads as what it says.
    void connectionState()
    {
        QLabel &label = *m_view->sessionList()->connectionLabel();
        QVERIFY(!label.isVisible());
        m_a->imConnectionProvider().set(ImConnectionState{ImConnectionState::Status::failed, 6014, QStringLiteral("<i>网络不可用</i>")});
        QVERIFY(label.isVisible());
        QVERIFY(label.text().contains(QStringLiteral("<i>网络不可用</i>")));
        QCOMPARE(label.textFormat(), Qt::PlainText);
        QCOMPARE(label.accessibleName(), label.text());
        m_a->imConnectionProvider().set(ImConnectionState{ImConnectionState::Status::connecting, 0, {}});
        QVERIFY(label.isVisible());
        QCOMPARE(label.accessibleName(), label.text());
        QVERIFY(!label.text().contains(QStringLiteral("网络不可用")));
        m_a->imConnectionProvider().set(ImConnectionState{ImConnectionState::Status::connected, 0, {}});
        QVERIFY(!label.isVisible());
    }

    // The "+" menu: three entries, "添加朋友" present and disabled.
    void moreMenu()
    {
        QMenu &menu = *m_view->sessionList()->moreMenu();
        QCOMPARE(entryTexts(menu), (QStringList{QStringLiteral("添加朋友"), QStringLiteral("发起群聊"), QStringLiteral("新建分组")}));
        QVERIFY(!menu.actions().at(0)->isEnabled());
        QCOMPARE(m_view->sessionList()->moreButton()->accessibleName(), QStringLiteral("更多功能"));

        answerNextDialog<InputDialog>([](InputDialog *dialog) {
            dialog->field()->setText(QStringLiteral("家人"));
            dialog->submit();
        });
        menu.actions().at(2)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(modelRow(ConversationId::folder(QStringLiteral("家人"))) >= 0, 15000);
    }

    // A peer's bidi controls never reach the painted row: the summary of a
    // text naming "季度报告\u202Efdp.exe" draws as it is written.
    void bidiSummaryDrawnSafe()
    {
        QVERIFY(Clients::send(*m_b, m_me, QStringLiteral("季度报告\u202Efdp.exe")));
        const auto row = [this] { return model().index(modelRow(c2c(m_bob))); };
        QTRY_VERIFY_WITH_TIMEOUT(row().data(ConversationListModel::SummaryRole).toString().contains(QStringLiteral("fdp")),
                                 15000);
        DrawnTextRecorder device;
        QPainter painter(&device);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), list().visualRect(row()).size());
        list().itemDelegate()->paint(&painter, option, row());
        painter.end();
        QString drawn;
        for (const DrawnText &text : device.texts()) {
            for (const QChar c : text.text)
                QVERIFY2(!PeerText::isBidiControl(c), qPrintable(text.text));
            drawn += text.text;
        }
        QVERIFY2(drawn.contains(QStringLiteral("季度报告fdp.exe")), qPrintable(drawn));
    }
};

QTEST_MAIN(ConversationListTest)
#include "test_conversation_list.moc"
