/*
 * Stacks rows in a scroll area, above a stretch that stays last and takes up the spare height.
 */
#include "ui/components/pc_view_wrapper.h"

#include <QVBoxLayout>

namespace zelko {

PCViewWrapper::PCViewWrapper(const QList<QWidget *> &children, QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 16, 0, 0);
    m_column->setSpacing(0);
    m_column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_column->addStretch(1);
    setWidget(content);
    for (QWidget *child : children)
        addRow(child);
}

void PCViewWrapper::addRow(QWidget *row)
{
    // Inserts just before the stretch: with three rows count() is 4, so the new row goes to index
    // 3.
    m_column->insertWidget(m_column->count() - 1, row, 0, Qt::AlignLeft);
}

} // namespace zelko
