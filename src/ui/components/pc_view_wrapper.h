#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace zelko {

// The scrolling column of setting rows: a 16 px gap, then the rows, left
// aligned, in a vertically scrolling area that fills the remaining height.
class PCViewWrapper : public QScrollArea
{
    Q_OBJECT
public:
    explicit PCViewWrapper(const QList<QWidget *> &children = {}, QWidget *parent = nullptr);

    void addRow(QWidget *row);

private:
    QVBoxLayout *m_column;
};

} // namespace zelko
