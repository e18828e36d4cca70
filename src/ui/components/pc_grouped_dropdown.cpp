/*
 * Shows a trigger that opens a list of names below itself and keeps the chosen one in m_chosen. A
 * left click, Space or Enter on the trigger goes through toggle to openList or closeList; a click
 * on a row goes through choose, which stores the text, emits changed and closes the list. The list
 * is built at the first opening, then hidden and shown again. Its delegate reads m_chosen through
 * a pointer at each paint, so the mark follows the choice.
 */
#include "ui/components/pc_grouped_dropdown.h"

#include "ui/components/rounded_backdrop.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

namespace zelko {

namespace {

// Draws a chevron pointing up or down inside `box`.
void paintArrow(QPainter &painter, const QRectF &box, bool up, const QColor &colour)
{
    // An 18 px box gives a chevron about 10 px wide and 6 px high. As y grows downwards, the tip
    // of the upward one lies at c.y() - h.
    QPainterPath path;
    const QPointF c = box.center();
    const qreal w = box.width() * 0.28, h = box.height() * 0.16;
    path.moveTo(c.x() - w, c.y() + (up ? h : -h));
    path.lineTo(c.x(), c.y() + (up ? -h : h));
    path.lineTo(c.x() + w, c.y() + (up ? h : -h));
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

// Rows of the open list: the chosen one blue with a check on a light blue tint.
class DropdownRowDelegate : public QStyledItemDelegate
{
public:
    DropdownRowDelegate(const QString *chosen, QObject *parent) : QStyledItemDelegate(parent), m_chosen(chosen) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(option.rect.width(), option.fontMetrics.height() + 16);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        const bool chosen = text == *m_chosen;
        // The view hands its painter from row to row, so the font, pen and render hint must be put
        // back at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Hover wins over the chosen row's tint, which is the same colour at alpha 102, or 40 %.
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(option.rect, theme::dropdownRowTint());
        else if (chosen)
            painter->fillRect(option.rect, QColor(theme::dropdownRowTint().red(), theme::dropdownRowTint().green(), theme::dropdownRowTint().blue(), 102));
        QFont font = option.font;
        font.setPixelSize(14);
        font.setWeight(chosen ? QFont::Medium : QFont::Normal);
        painter->setFont(font);
        painter->setPen(chosen ? theme::dropdownAccent() : theme::strongText());
        // The check covers the strip from 36 to 20 px off the right edge, so the 44 px inset
        // leaves 8 px between it and the text.
        const QRect textRect = option.rect.adjusted(20, 0, chosen ? -44 : -20, 0);
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                          QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width()));
        if (chosen) {
            const QRectF check(option.rect.right() - 36, option.rect.center().y() - 8, 16, 16);
            QPainterPath tick;
            tick.moveTo(check.left() + 2, check.center().y());
            tick.lineTo(check.left() + 6.5, check.bottom() - 3);
            tick.lineTo(check.right() - 1.5, check.top() + 3);
            painter->setPen(QPen(theme::dropdownAccent(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->drawPath(tick);
        }
        painter->restore();
    }

private:
    const QString *m_chosen;
};

// The open list: its rows inside the one-pixel outline that its backdrop paints.
class OutlinedList : public QListWidget
{
public:
    // Without these margins the rows would cover the outline.
    explicit OutlinedList(QWidget *parent) : QListWidget(parent) { setViewportMargins(1, 1, 1, 1); }
};

} // namespace

PcGroupedDropdown::PcGroupedDropdown(QStringList items, QString value, QString hint, QWidget *parent)
    : QWidget(parent), m_items(std::move(items)), m_chosen(std::move(value)), m_hint(std::move(hint))
{
    setFixedWidth(kWidth);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_hint);
    setAccessibleDescription(m_chosen);
}

QSize PcGroupedDropdown::sizeHint() const
{
    // At least 18 px for the arrow, or more for a taller font, then 16 for the padding and 2 for
    // the border: 36 or more.
    return QSize(kWidth, qMax(fontMetrics().height(), 18) + 16 + 2);
}

QWidget *PcGroupedDropdown::popup() const
{
    return m_open ? m_list : nullptr;
}

void PcGroupedDropdown::toggle()
{
    if (m_open)
        closeList();
    else
        openList();
}

void PcGroupedDropdown::choose(const QString &text)
{
    // Stored before the signal, so a slot that asks chosenText gets the new text; the list is
    // still open at that moment.
    m_chosen = text;
    m_hasChoice = true;
    setAccessibleDescription(text);
    emit changed(text);
    closeList();
}

void PcGroupedDropdown::openList()
{
    if (!m_list) {
        // A child of the top-level window, so that it floats over the widgets below the trigger.
        m_list = new OutlinedList(window());
        m_list->setAccessibleName(m_hint);
        m_list->setItemDelegate(new DropdownRowDelegate(&m_chosen, m_list));
        m_list->setMouseTracking(true);
        m_list->setFrameShape(QFrame::NoFrame);
        RoundedBackdrop::install(*m_list, theme::cardSurface(), 4, theme::fieldOutline());
        m_list->addItems(m_items);
        connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { choose(item->text()); });
        connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { choose(item->text()); });
    }
    // With no items sizeHintForRow gives -1, and 34 stands in.
    const int rowHeight = m_list->sizeHintForRow(0) > 0 ? m_list->sizeHintForRow(0) : 34;
    // The 2 px are the list's margins: five 34 px rows give 172, while ten would give 342 and are
    // cut to 300, where the list scrolls.
    const int height = qMin(300, rowHeight * int(m_items.size()) + 2);
    // Worked out at each opening, since the trigger may have moved within its window.
    const QPoint corner = mapTo(window(), QPoint(0, this->height() + 4));
    m_list->setGeometry(corner.x(), corner.y(), kWidth, height);
    m_list->show();
    m_list->raise();
    m_open = true;
    update();
}

void PcGroupedDropdown::closeList()
{
    if (m_list)
        m_list->hide();
    m_open = false;
    update();
}

void PcGroupedDropdown::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        toggle();
}

void PcGroupedDropdown::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        toggle();
        return;
    }
    // While the list is closed, Escape goes on to the base class, which leaves it for a parent
    // such as a dialog.
    if (event->key() == Qt::Key_Escape && m_open) {
        closeList();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PcGroupedDropdown::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts the 1 px pen on whole pixels, which keeps the border sharp and inside
    // the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(m_open ? theme::dropdownAccent() : theme::fieldOutline(), 1));
    painter.setBrush(theme::cardSurface());
    painter.drawRoundedRect(box, 4, 4);
    QFont font = this->font();
    font.setPixelSize(14);
    painter.setFont(font);
    const bool showChoice = m_hasChoice && !m_chosen.isEmpty();
    painter.setPen(showChoice ? theme::strongText() : theme::subtitleColor());
    // The right side keeps a 12 px margin, the 18 px arrow and a 4 px gap free, which leaves 154
    // of the 200 px for text.
    const QRect textRect = rect().adjusted(12, 8, -12 - 18 - 4, -8);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(showChoice ? m_chosen : m_hint, Qt::ElideRight, textRect.width()));
    paintArrow(painter, QRectF(width() - 12 - 18, (height() - 18) / 2.0, 18, 18), m_open, theme::dropdownArrow());
}

} // namespace zelko
