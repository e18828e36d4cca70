/*
 * Builds a bar of pinned messages as a stack of child widgets, and rebuilds the whole stack when
 * the list or the group changes. setPinned() drops the old rows, then makes a row of labels and an
 * unpin button for each message. A click on the button only sends a request to the message
 * service; the row stays until setPinned() is called with a different list.
 */
#include "ui/chat/pinned_message_view.h"

#include "im/message_summary.h"
#include "im/member_name.h"
#include "im/message/tim_message_service.h"
#include "ui/components/flat_button.h"
#include "ui/theme/theme.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace zelko {

namespace {

// These colours are read once, when the program's statics are initialised, and shared by the
// painting code and the labels below.
const QColor kSlate = theme::pinnedCaption();
const QColor kInk = theme::pinnedText();
const QColor kRule = theme::pinnedRule();
const QColor kRowBackground = theme::pinnedRow();

// The 16-pixel pin mark.
class PinMark : public QWidget
{
public:
    explicit PinMark(QWidget *parent) : QWidget(parent) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kSlate, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(kSlate);
        QPainterPath head;
        // The head narrows from y 2 to 7 and flares out to y 9, where the needle starts and runs
        // down to 14.
        head.moveTo(5, 2);
        head.lineTo(11, 2);
        head.lineTo(10, 7);
        head.lineTo(12, 9);
        head.lineTo(4, 9);
        head.lineTo(6, 7);
        head.closeSubpath();
        painter.drawPath(head);
        painter.drawLine(QPointF(8, 9), QPointF(8, 14));
    }
};

// One pinned message: background and top rule painted by the row itself.
class PinnedRow : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kRowBackground);
        painter.fillRect(QRect(0, 0, width(), 1), kRule);
    }
};

QLabel *smallLabel(QWidget *parent, const QString &text, const QColor &color, const QString &name)
{
    auto *label = new QLabel(parent);
    // Names and summaries come from messages, so the format is fixed to plain text; QLabel's
    // default would detect and render markup.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    theme::setTextLook(*label, color, 11);
    label->setText(text);
    return label;
}

} // namespace

PinedMessageView::PinedMessageView(TimMessageService &messages, QWidget *parent)
    : QWidget(parent), m_messages(&messages)
{
    setObjectName(QStringLiteral("pinedMessageView"));
    setAccessibleName(QStringLiteral("置顶消息"));
    m_rows = new QVBoxLayout(this);
    // The one pixel at the bottom is kept free of rows, so that the rule drawn by paintEvent() is
    // not covered by the last row.
    m_rows->setContentsMargins(0, 0, 0, 1);
    m_rows->setSpacing(0);
}

void PinedMessageView::setPinned(const QList<ImMessage> &pinned, const QString &groupID)
{
    // An unchanged list keeps its widgets, so repeated calls cost only a comparison. The group
    // counts too, because the buttons carry its ID.
    if (pinned == m_pinned && groupID == m_groupID)
        return;
    m_pinned = pinned;
    m_groupID = groupID;
    // takeAt() hands the layout item to the caller, hence the delete below, and returns null once
    // the layout is empty. The item does not own its widget, which is dealt with separately.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // Deferred: the row may be the one whose button is being clicked.
        if (QWidget *old = item->widget()) {
            // deleteLater() waits for the event loop, so without hide() the old row would stay
            // visible among the new ones until then.
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    for (const ImMessage &message : pinned) {
        auto *row = new PinnedRow(this);
        row->setObjectName(QStringLiteral("pinnedRow"));
        const QString sender = getName(message);
        const QString summary = messageToText(message);
        row->setAccessibleName(sender + QStringLiteral(": ") + summary);
        auto *texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(2);
        texts->addWidget(smallLabel(row, sender, kSlate, QStringLiteral("sender")));
        QLabel *summaryLabel = smallLabel(row, summary, kInk, QStringLiteral("summary"));
        // Ignored makes the layout disregard the text's width, so a long summary is cut off at the
        // row's edge instead of widening the bar.
        summaryLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(summaryLabel);
        auto *unpin = new FlatButton(FlatButton::link(theme::brandBlue(), 11), QStringLiteral("取消置顶"), row);
        unpin->setObjectName(QStringLiteral("unpin"));
        unpin->setAccessibleName(QStringLiteral("取消置顶"));
        const QString group = groupID;
        // The group and the message are captured by value, so a click acts on what the row was
        // built for, whatever happens to the caller's list. The service is held in a QPointer that
        // turns null when it is destroyed, and the click then does nothing.
        connect(unpin, &QPushButton::clicked, this, [this, group, message] {
            if (m_messages)
                m_messages->pinGroupMessage(group, false, message);
        });
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 6, 16, 6);
        line->setSpacing(8);
        line->addWidget(new PinMark(row), 0, Qt::AlignVCenter);
        line->addLayout(texts, 1);
        line->addWidget(unpin, 0, Qt::AlignVCenter);
        m_rows->addWidget(row);
    }
}

// Each row draws a rule along its top, so only the bar's bottom edge is left to draw here.
void PinedMessageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), kRule);
}

} // namespace zelko
