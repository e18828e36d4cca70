#pragma once

#include "ui/chat/message_list/message_row_geometry.h"

#include <QCache>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

namespace zelko {

class AvatarCache;
class FileCache;
class MessageListModel;
class PreviewPictures;
class SpecialTextLayout;

// Paints the rows of the chat window's message list: the time separator, the
// centred lines (revoke notices, group tips, raw custom data), and the message
// body: avatars, group name cards, bubbles with emoji pictures and links,
// picture and video previews, file cards with their download state, voice
// bubbles, name cards, call records, merged cards, reply quotes, the
// multi-select check box and tint. Everything a peer wrote is drawn as plain
// text. Row heights are computed once per row and width; laid-out texts are
// kept only for the rows last drawn.
class MessageRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    struct Services
    {
        AvatarCache *avatars = nullptr; // avatars (none: no pictures)
        FileCache *media = nullptr;     // the media cache of image and video previews
    };

    // The text selection inside one bubble (copy-text offsets).
    struct Selection
    {
        QString msgID;
        int anchor = 0;
        int cursor = 0;
        bool isEmpty() const { return msgID.isEmpty() || anchor == cursor; }
    };

    MessageRowDelegate(MessageListModel &model, Services services, QObject *parent = nullptr);
    ~MessageRowDelegate() override;

    void setFacts(const MessageRowGeometry::Facts &facts);
    const MessageRowGeometry::Facts &facts() const { return m_facts; }
    void setSelection(const Selection &selection) { m_selection = selection; }
    const Selection &selection() const { return m_selection; }
    // Animation step of the download spinners.
    void setSpinnerAngle(int angle) { m_spinnerAngle = angle; }

    // Called for each row painted (after the paint, never inside it) so that
    // its owner can queue the row's lookups (reply quote, file state).
    void setRowShownHandler(std::function<void(const MessageData &row)> handler) { m_rowShown = std::move(handler); }

    // The width rows are laid out at, set by the list (0: the width of each
    // row's rectangle). A row rectangle wider than it is painted at this width.
    void setRowWidth(int width);
    int rowWidth() const { return m_rowWidth; }

    // The geometry of `row` in a row rectangle `width` wide (row coordinates).
    MessageRowGeometry geometry(int row, int width) const;
    // The laid-out text of a text message `row` in a row rectangle `width` wide (cached).
    const SpecialTextLayout *textLayout(int row, int width) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Approximate bytes the caches hold, for the benchmark.
    qsizetype cacheBytes() const;

signals:
    // A picture arrived: the list repaints.
    void picturesChanged();

private:
    void forget(int first, int last);
    void forgetAll();
    int layoutWidth(int rectWidth) const;

    MessageListModel &m_model;
    Services m_services;
    PreviewPictures *m_previews = nullptr;
    MessageRowGeometry::Facts m_facts;
    Selection m_selection;
    int m_spinnerAngle = 0;
    std::function<void(const MessageData &row)> m_rowShown;
    mutable QSet<QString> m_posted; // rows whose lookups are queued
    int m_rowWidth = 0;
    // Row heights by message ID at one width.
    mutable int m_heightsWidth = -1;
    mutable QHash<QString, int> m_heights;
    // Laid-out texts of the rows last drawn or measured, by message ID + width.
    mutable QCache<QString, SpecialTextLayout> m_texts;
};

} // namespace zelko
