#pragma once

#include "im/composer/mention_info.h"
#include "im/group/group_member_list_notifier.h"
#include "ui/dialogs/rounded_dialog.h"

#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace zelko {

class AvatarCache;
class PickerRowsModel;

// The mention picker of a group composer: "@所有人", then the group's members
// under their index letters as check rows. "@所有人" finishes with the ticked
// members and everybody, "选好了" with the ticked members only; the close
// button gives nothing. Each mention's `startIndex` holds its ordinal in the
// result (the composer places them).
class GroupAtDialog : public RoundedDialog
{
    Q_OBJECT
public:
    GroupAtDialog(QList<GroupMemberListEntry> members, AvatarCache &avatars, QWidget *parent = nullptr);
    ~GroupAtDialog() override;

    // Shows the dialog modally over `parent`: the chosen mentions, or none.
    static std::optional<QList<MentionInfo>> ask(QWidget *parent, const QList<GroupMemberListEntry> &members,
                                                 AvatarCache &avatars);
    // The mentions of the ticked members in list order (ordinals 0, 1, ...),
    // then everybody when `everybody`; every member's tick is cleared.
    static QList<MentionInfo> done(QList<GroupMemberListEntry> &members, bool everybody);

    std::optional<QList<MentionInfo>> outcome() const { return m_outcome; }
    QListView *memberList() const { return m_list; }
    QPushButton *atAllButton() const { return m_atAll; }
    QPushButton *doneButton() const { return m_done; }
    QPushButton *closeButton() const { return m_close; }
    bool showsEmptyState() const;

    // A click on a row: ticks or unticks a member (headers do nothing).
    void toggle(int row);
    void finish(bool everybody);

private:
    void refreshRows();

    QList<GroupMemberListEntry> m_members;
    std::optional<QList<MentionInfo>> m_outcome;
    PickerRowsModel *m_rows;
    QStackedWidget *m_body;
    QListView *m_list;
    QPushButton *m_atAll;
    QPushButton *m_done;
    QPushButton *m_close;
};

} // namespace zelko
