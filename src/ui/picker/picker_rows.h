#pragma once

#include "ui/theme/palette.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

namespace zelko {

class AvatarCache;

// One row of a picker list: a letter header, or a row with an optional check
// box, an avatar, a title and an optional second line.
struct PickerRow
{
    // Present: checked, grey, fixed; Partial: some of what the row stands for is checked.
    enum class Check { None, Off, On, Present, Partial };
    bool header = false;
    Check check = Check::None;
    bool withAvatar = true;
    bool removable = false; // a close cross at the right end
    bool tinted = false;    // the chosen row
    QString faceUrl;
    QString groupID;
    QString title;
    QString subtitle;
    int avatarSize = 32;
    QColor checkColour = theme::actionBlue();

    bool operator==(const PickerRow &) const = default;
};

// The rows of a picker list. A new set of rows of the same length changes
// only the rows that differ; another length replaces them.
class PickerRowsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<PickerRow> rows);
    const PickerRow &rowAt(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<PickerRow> m_rows;
};

// Paints picker rows (46 high, 60 with a second line, headers 28).
class PickerRowDelegate : public QStyledItemDelegate
{
public:
    PickerRowDelegate(AvatarCache &avatars, QObject *parent);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    AvatarCache &m_avatars;
};

} // namespace zelko
