#pragma once

#include "im/records/im_types.h"

#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace zelko::devserver {

class ImService;
class StatementCache;

// One stored message: who sent it where, its server ID, sequence and time,
// and its content (elements, mentions, cloud custom data) as the JSON of an
// ImMessage. A local notice has a `localOwner`: only that user sees it.
struct StoredMessage
{
    qint64 row = 0; // storage order; history pages by it
    QString msgID;
    QString groupID;  // "" for one-to-one
    QString sender;
    QString receiver; // peer of a one-to-one message
    qint64 seq = 0;
    qint64 timestamp = 0; // seconds
    ImMessage content;
    int status = ImMessageStatus::SendSucc;
    QString revoker;
    QString localOwner;
    QString bundleId; // merged forward: the stored copies it carries

    bool isGroup() const { return !groupID.isEmpty(); }
    // The conversation ID of this message as `viewer` sees it.
    QString conversationIdFor(const QString &viewer) const;
    // Users whose history holds it.
    QStringList participants(const QStringList &groupMembers) const;
};

// A created message waiting to be sent (the same one may be sent many times
// until it expires: DevServerConfig::createdMessageTtlSecs() after its creation,
// or sooner when its creator made DevServerConfig::createdMessagesPerUser() newer ones).
struct CreatedMessage
{
    ImMessage content;
    QString bundleId;
};

// The IM half's messages: `im_messages` (sent and local ones), `im_created`
// (created, not yet sent), `im_hidden_messages` (per-user deletions) and
// `im_merge_items` (the stored copies a merged forward carries).
class MessageStore
{
public:
    explicit MessageStore(ImService &service);

    static void createSchema(ImService &service);

    static QString newMessageId();
    // Only the content fields of `message` (elements, mentions, cloud custom data, online-only).
    static ImMessage contentOf(const ImMessage &message);

    std::optional<QString> saveCreated(const QString &owner, const ImMessage &content, const QString &bundleId);
    std::optional<CreatedMessage> created(const QString &owner, const QString &msgId) const;
    // Whether a stored or a created message (of anyone) has this ID.
    bool idInUse(const QString &msgId) const;

    // Stores `message` (its row is set; the people named by group tips keep only
    // their ID and public profile). False on storage failure.
    bool insert(StoredMessage &message);
    std::optional<StoredMessage> byId(const QString &msgId) const;
    std::optional<StoredMessage> bySequence(const QString &groupId, qint64 seq) const;
    std::optional<StoredMessage> byRow(qint64 row) const;
    // Marks the message revoked by `revoker` and blanks its stored content (revokedContent()).
    bool setRevoked(const StoredMessage &message, const QString &revoker);
    // What is kept of a revoked message's content: its kind, every element empty.
    static ImMessage revokedContent(const ImMessage &content);

    // Whether the group message was stored while `user` was out of the group (after leaving
    // it, before coming back): such messages are not theirs to read anywhere.
    bool storedWhileAbsent(const StoredMessage &message, const QString &user) const;
    // Whether `user` sees the message in their history (not deleted, not cleared, own notice,
    // not stored while they were out of the group).
    bool isVisibleTo(const StoredMessage &message, const QString &user) const;
    // The message as `viewer` sees it: sender profile, the viewer's remark, name card, revoker.
    ImMessage render(const StoredMessage &message, const QString &viewer) const;
    // Local paths belong to the sender's device: others get none.
    static void clearLocalPaths(ImMessage &message);

    // Newest first, rows below `beforeRow` (0 = from the newest), at most `count`.
    QList<StoredMessage> history(const QString &viewer, const QString &conversationId, qint64 beforeRow,
                                 int count) const;
    // Newest visible row of the conversation for `viewer`, 0 when none.
    qint64 newestVisibleRow(const QString &viewer, const QString &conversationId) const;
    // Marks messages deleted for `user` only.
    bool hideFor(const QString &user, const QStringList &msgIds);

    // Text messages `viewer` sees whose text contains any keyword (case-sensitive),
    // optionally in one conversation; newest first.
    QList<StoredMessage> searchText(const QString &viewer, const QStringList &keywords,
                                    const std::optional<QString> &conversationId) const;

    // Merged forwards: the stored copies, in the order given.
    bool saveBundle(const QString &bundleId, const QList<ImMessage> &items);
    QList<ImMessage> bundleItems(const QString &bundleId) const;
    // The copies the merged message `msgId` carries, when `user` may open them: a merged
    // message the user created or sees, or one inside a merged message the user can open
    // (nested); nullopt otherwise.
    std::optional<QString> openableBundle(const QString &user, const QString &msgId) const;

private:
    QString _conversationCondition() const;
    // SQL true when the message `m` was stored while `user` (an SQL expression) was out of its group.
    static QString _absentCondition(const QString &user);
    bool _canOpen(const QString &user, const QString &bundleId, QSet<QString> &visited, int depth) const;
    // Created messages made at or before this time (s) have expired.
    qint64 _createdCutoff() const;

    QSqlDatabase m_db;
    StatementCache &m_statements;
    ImService &m_service;
};

// "c2c_<peer>" or "group_<id>" split into its type and target; nullopt when neither.
struct ConversationRef
{
    int type = 0;
    QString target;
};
std::optional<ConversationRef> parseConversationId(const QString &conversationId);

} // namespace zelko::devserver
