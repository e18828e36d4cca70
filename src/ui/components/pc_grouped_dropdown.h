#pragma once

#include <QStringList>
#include <QWidget>

class QListWidget;

namespace zelko {

// A drop-down for choosing one name from a list: a 200-wide trigger with the
// chosen text (or the grey hint) and an arrow, and below it, 4 px down, a
// list of at most 300 px whose chosen row is blue with a check. The list
// closes only by clicking the trigger again or choosing a row.
class PcGroupedDropdown : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kHint = QStringLiteral("请选择");
    static constexpr int kWidth = 200;

    PcGroupedDropdown(QStringList items, QString value, QString hint = kHint, QWidget *parent = nullptr);

    bool isOpen() const { return m_open; }
    QString chosenText() const { return m_chosen; }
    bool hasChoice() const { return m_hasChoice; }
    QStringList items() const { return m_items; }
    // The open list (null while closed).
    QWidget *popup() const;

    void toggle();
    void choose(const QString &text);

    QSize sizeHint() const override;

signals:
    void changed(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openList();
    void closeList();

    QStringList m_items;
    QString m_chosen;
    QString m_hint;
    bool m_hasChoice = true;
    bool m_open = false;
    QListWidget *m_list = nullptr;
};

} // namespace zelko
