#pragma once

#include "im/records/im_types.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace zelko {

class TimMessageService;

// The pinned-message bar of a group chat: one row per pinned message, in
// list order, with a pin mark, the sender's name over the message's summary
// (plain text) and "取消置顶", which unpins that message. A click elsewhere
// on the bar does nothing. A group pins only a handful of messages, so each
// row is a small widget.
class PinedMessageView : public QWidget
{
    Q_OBJECT
public:
    PinedMessageView(TimMessageService &messages, QWidget *parent = nullptr);

    void setPinned(const QList<ImMessage> &pinned, const QString &groupID);
    const QList<ImMessage> &pinned() const { return m_pinned; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<TimMessageService> m_messages;
    QList<ImMessage> m_pinned;
    QString m_groupID;
    QVBoxLayout *m_rows;
};

} // namespace zelko
