#pragma once

#include "ui/theme/palette.h"

#include <QColor>
#include <QHash>
#include <QListView>

class QLabel;
class QVariantAnimation;

namespace zelko {

class AvatarCache;
class ConversationListModel;
class ConversationRowDelegate;

// The painted list of conversation rows (the main list and the folder
// panel). It keeps the rows' looks: the open conversation, the hot row
// (under the pointer, with its menu open, or the keyboard's row while the
// list has focus), the pinned base colour, with 200 ms fades between them.
// It reports clicks, hover, menu requests and drops of one row onto another;
// its owner turns them into service calls. A row is dragged with the mouse
// within the list (press, move, release on another row): a card with the
// row follows the pointer, Escape cancels.
class ConversationListView : public QListView
{
    Q_OBJECT
public:
    static inline const QColor kOpenColour = theme::openRowTint();
    static inline const QColor kHotColour = theme::hotRowTint();
    static inline const QColor kPinnedColour = theme::pinnedRowTint();
    static inline const QColor kPlainColour = theme::plainRowTint();
    static constexpr int kFadeMs = 200;

    ConversationListView(ConversationListModel &model, AvatarCache &avatars, QWidget *parent = nullptr);

    ConversationListModel &conversationModel() const { return m_model; }
    ConversationRowDelegate &rowDelegate() const { return *m_delegate; }

    // The conversation open in the chat window, the row under the pointer
    // and the row whose menu is open (IDs, "" for none).
    void setRowStates(const QString &openId, const QString &hoverId, const QString &menuId);
    // The colour a row shows now (mid-fade while it changes).
    QColor backgroundOf(const QString &conversationID, bool pinned) const;
    // The colour a row settles on.
    QColor targetBackgroundOf(const QString &conversationID, bool pinned) const;
    bool isDragged(const QString &conversationID) const { return !m_draggedId.isEmpty() && m_draggedId == conversationID; }

    // Rows can be dragged onto other rows (the main list only).
    void setDragAndDrop(bool enabled) { m_dragRows = enabled; }
    // Whether `draggedId` may be dropped on the row at `target`.
    bool acceptsDrop(const QString &draggedId, const QModelIndex &target) const;

signals:
    void rowClicked(const QModelIndex &index);
    void hoveredRowChanged(const QString &conversationID); // "" when the pointer left the rows
    void rowMenuRequested(const QModelIndex &index, const QPoint &globalPos);
    void rowDropped(const QString &draggedId, const QModelIndex &target);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    struct Fade
    {
        QColor from;
        QColor to;
        QVariantAnimation *animation = nullptr;
    };
    QString keyboardId() const;
    // The row drag: starts with the card at `at` (viewport coordinates),
    // moves it, ends it (no drop).
    void beginRowDrag(const QString &conversationID, const QPoint &at);
    void moveRowDrag(const QPoint &at);
    void endRowDrag();
    void updateRow(const QString &conversationID);
    // Runs `change` (which alters the row states) and fades every row whose colour it changed.
    template <typename Change>
    void fadeAround(const QStringList &ids, Change change);

    ConversationListModel &m_model;
    ConversationRowDelegate *m_delegate;
    QString m_openId;
    QString m_hoverId;
    QString m_menuId;
    bool m_dragRows = false;
    QString m_pressedId;  // the row the left button went down on
    QPoint m_pressedAt;
    QString m_draggedId;
    QLabel *m_dragCard = nullptr;
    QPoint m_dragHotSpot;
    bool m_dragCancelled = false; // Escape ended the drag before the release
    QString m_lastHover;
    QHash<QString, Fade> m_fades;
};

} // namespace zelko
