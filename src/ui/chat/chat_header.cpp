/*
 * Shows the bar at the top of a chat: the title, a status line for the other person, and a button
 * whose click is passed on as moreClicked. The constructor builds the widgets once, and setFacts()
 * then only changes their texts and visibility. The status line belongs to one-to-one chats and is
 * hidden for others.
 */
#include "ui/chat/chat_header.h"

#include "ui/components/elided_label.h"
#include "ui/components/flat_button.h"
#include "ui/special_text/peer_text.h"
#include "ui/theme/theme.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zelko {

namespace {

// The 10 × 10 presence dot with its white border.
class PresenceDot : public QWidget
{
public:
    explicit PresenceDot(QWidget *parent) : QWidget(parent) { setFixedSize(10, 10); }
    void setOnline(bool online)
    {
        m_online = online;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme::onAccent(), 1.5));
        painter.setBrush(m_online ? theme::successGreen() : theme::offlineDot());
        // The pen is centred on the outline, so half its width of 1.5 would fall outside. Moving
        // each side in by 0.75 leaves an 8.5-wide ellipse whose border ends exactly at the
        // 10-pixel edge.
        painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }

private:
    bool m_online = false;
};

QLabel *plainLabel(QWidget *parent, const QString &name, int pixelSize, const QColor &color)
{
    auto *label = new QLabel(parent);
    // Left to itself, QLabel guesses the format and would render text that looks like HTML as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    theme::setTextLook(*label, color, pixelSize);
    return label;
}

} // namespace

ChatHeader::ChatHeader(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(60);
    setAutoFillBackground(false);
    // The title's accessible name is its full text, however it is elided.
    m_title = new ElidedLabel(this);
    m_title->setObjectName(QStringLiteral("title"));
    theme::setTextLook(*m_title, theme::textColor(), 18);

    m_statusLine = new QWidget(this);
    m_dot = new PresenceDot(m_statusLine);
    m_presence = plainLabel(m_statusLine, QStringLiteral("presence"), 12, theme::subtitleColor());
    m_typing = plainLabel(m_statusLine, QStringLiteral("typing"), 12, theme::subtitleColor());
    m_typing->setText(QStringLiteral("   正在输入..."));
    auto *status = new QHBoxLayout(m_statusLine);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(4);
    status->addWidget(m_dot);
    status->addWidget(m_presence);
    status->addWidget(m_typing);
    status->addStretch();

    m_more = new FlatButton(FlatButton::quiet(theme::textColor(), theme::subtitleColor(), 20), QStringLiteral("⋯"),
                            this);
    m_more->setObjectName(QStringLiteral("more"));
    m_more->setAccessibleName(QStringLiteral("更多"));
    m_more->setFixedSize(36, 36);
    connect(m_more, &QPushButton::clicked, this, &ChatHeader::moreClicked);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    // The stretches above and below keep the texts centred in height, also when the status line is
    // hidden and the title stands alone.
    texts->addStretch();
    texts->addWidget(m_title);
    texts->addWidget(m_statusLine);
    texts->addStretch();
    auto *layout = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the children off the divider row that paintEvent() draws.
    layout->setContentsMargins(20, 0, 12, 1);
    // The texts take all the width the button leaves.
    layout->addLayout(texts, 1);
    layout->addWidget(m_more, 0, Qt::AlignVCenter);
}

// A group's own remark wins over showName, but only when it is set and not empty. With the remark
// "Team" and a memberCount of 12 the title is "Team(12)"; without groupInfo it is just "Team".
QString ChatHeader::titleOf(const Facts &facts)
{
    QString title;
    if (!facts.conversation.groupID.isEmpty() && facts.groupRemark && !facts.groupRemark->isEmpty())
        title = *facts.groupRemark;
    else
        title = facts.conversation.showName;
    if (facts.groupInfo)
        title += QStringLiteral("(%1)").arg(facts.groupInfo->memberCount);
    return title;
}

void ChatHeader::setFacts(const Facts &facts)
{
    // safeName() gets the finished title, so remark, showName and count all pass through it.
    m_title->setFullText(PeerText::safeName(titleOf(facts)));
    const bool oneToOne = facts.conversation.groupID.isEmpty() && !facts.conversation.userID.isEmpty();
    m_statusLine->setVisible(oneToOne);
    // The hidden widgets keep their old values; the next one-to-one call sets them again before
    // they are painted.
    if (!oneToOne)
        return;
    // An unknown status counts as offline.
    const bool online = facts.peerStatus && facts.peerStatus->statusType == ImUserStatusType::Online;
    // The cast holds because the constructor makes m_dot a PresenceDot; that type is local to this
    // file.
    static_cast<PresenceDot *>(m_dot)->setOnline(online);
    m_presence->setText(online ? QStringLiteral("在线") : QStringLiteral("离线"));
    m_typing->setVisible(facts.peerTyping);
}

void ChatHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::pageBackground());
    // The last pixel row, y = 59 at the fixed height of 60, painted over the background.
    painter.fillRect(QRect(0, height() - 1, width(), 1), theme::barDivider());
}

} // namespace zelko
