/*
 * Feeds and draws the flat lists of picker dialogs. The model holds PickerRow values and gives Qt
 * the title and a spoken text, while the delegate reads the whole row through rowAt, so look and
 * height both come from the row's fields. A caller builds a fresh list of rows when its state
 * changes and passes it to setRows, which tells the view what to repaint. Clicks are not handled
 * here: the owner of the view maps a row number back to its own data.
 */
#include "ui/picker/picker_rows.h"

#include "ui/components/list_icons.h"
#include "ui/components/head_view.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace zelko {

void PickerRowsModel::setRows(QList<PickerRow> rows)
{
    // A reset drops the view's current index and makes it lay out the rows again, so it is kept
    // for a change of length; ticking one box in a list of 200 rows ends in a single dataChanged.
    if (rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i) == m_rows.at(i))
            continue;
        // Stored before the signal, since the delegate reads the row back through rowAt when it
        // repaints.
        m_rows[i] = rows.at(i);
        emit dataChanged(index(i), index(i));
    }
}

int PickerRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PickerRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const PickerRow &row = m_rows.at(index.row());
    if (role == Qt::DisplayRole)
        return row.title;
    // Present counts as checked too and gets both endings: a friend 甲 in that state reads
    // "甲，已选，已在群中".
    if (role == Qt::AccessibleTextRole) {
        QString text = row.title;
        if (!row.subtitle.isEmpty())
            text += QStringLiteral("，") + row.subtitle;
        if (row.check == PickerRow::Check::On || row.check == PickerRow::Check::Present)
            text += QObject::tr("，已选");
        if (row.check == PickerRow::Check::Present)
            text += QObject::tr("，已在群中");
        if (row.check == PickerRow::Check::Partial)
            text += QObject::tr("，部分已选");
        return text;
    }
    return {};
}

PickerRowDelegate::PickerRowDelegate(AvatarCache &avatars, QObject *parent)
    : QStyledItemDelegate(parent), m_avatars(avatars)
{
}

QSize PickerRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cast holds while the view shows a PickerRowsModel directly; with a proxy model in
    // between, index.model() would be another type.
    const auto *model = static_cast<const PickerRowsModel *>(index.model());
    const PickerRow &row = model->rowAt(index.row());
    if (row.header)
        return QSize(option.rect.width(), 28);
    return QSize(option.rect.width(), row.subtitle.isEmpty() ? 46 : 60);
}

void PickerRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const PickerRowsModel *>(index.model());
    const PickerRow &row = model->rowAt(index.row());
    const QRect r = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QFont font = option.font;
    if (row.header) {
        painter->fillRect(r, theme::sectionBand());
        font.setPixelSize(12);
        painter->setFont(font);
        painter->setPen(theme::captionGrey());
        painter->drawText(r.adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, row.title);
        painter->restore();
        return;
    }
    if (row.tinted || (option.state & QStyle::State_MouseOver))
        painter->fillRect(r, theme::rowHover());
    int x = r.left() + 12;
    if (row.check != PickerRow::Check::None) {
        // With r.left() at 0 the box spans 12 to 28 and the next item starts at 38, the width
        // SelectUserDialog takes as its check box column.
        const QRectF box(x, r.center().y() - 8, 16, 16);
        // Present and Partial are filled like On; Partial then gets a dash in place of the tick.
        const bool on = row.check != PickerRow::Check::Off;
        const QColor colour = row.check == PickerRow::Check::Present ? theme::lockedCheck() : row.checkColour;
        painter->setPen(QPen(on ? colour : theme::checkOutline(), 1.5));
        painter->setBrush(on ? colour : Qt::transparent);
        painter->drawRoundedRect(box, 3, 3);
        if (row.check == PickerRow::Check::Partial) {
            painter->setPen(QPen(theme::onAccent(), 2, Qt::SolidLine, Qt::RoundCap));
            painter->drawLine(QPointF(box.left() + 4, box.center().y()), QPointF(box.right() - 4, box.center().y()));
        } else if (on) {
            QPainterPath tick;
            tick.moveTo(box.left() + 3.5, box.center().y());
            tick.lineTo(box.left() + 7, box.bottom() - 4);
            tick.lineTo(box.right() - 3, box.top() + 4);
            painter->setPen(QPen(theme::onAccent(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(tick);
        }
        x += 26;
    }
    if (row.withAvatar) {
        HeadView::paint(*painter, QRectF(x, r.center().y() - row.avatarSize / 2.0, row.avatarSize, row.avatarSize),
                        row.faceUrl, row.groupID, m_avatars);
        x += row.avatarSize + 10;
    }
    // The cross covers 28 to 12 from the right edge, so text stops at 36 and leaves 8 free before
    // it.
    const int right = r.right() - (row.removable ? 36 : 12);
    font.setPixelSize(14);
    painter->setFont(font);
    painter->setPen(theme::textColor());
    const QFontMetrics metrics(font);
    if (row.subtitle.isEmpty()) {
        painter->drawText(QRect(x, r.top(), right - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                          metrics.elidedText(row.title, Qt::ElideRight, right - x));
    } else {
        painter->drawText(QRect(x, r.top() + 10, right - x, 20), Qt::AlignVCenter | Qt::AlignLeft,
                          metrics.elidedText(row.title, Qt::ElideRight, right - x));
        // The metrics above belong to the 14 pixel font, so the smaller line is elided with
        // metrics of its own.
        font.setPixelSize(12);
        painter->setFont(font);
        painter->setPen(theme::subtitleColor());
        painter->drawText(QRect(x, r.top() + 32, right - x, 18), Qt::AlignVCenter | Qt::AlignLeft,
                          QFontMetrics(font).elidedText(row.subtitle, Qt::ElideRight, right - x));
    }
    if (row.removable)
        ListIcons::paint(*painter, ListIcons::Kind::Close, QRectF(r.right() - 28, r.center().y() - 8, 16, 16),
                         theme::subtitleColor());
    painter->restore();
}

} // namespace zelko
