#pragma once

#include <QStyledItemDelegate>

namespace zelko {

// Paints one message of the chat window as a single line: the sender's name,
// the message's summary and its time, all as plain text, with the time
// separator above rows that carry one and a tint while the row is the located
// (flashing) message. The full message rendering replaces it later.
class MessageRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kLineHeight = 32;
    static constexpr int kSeparatorHeight = 26;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace zelko
