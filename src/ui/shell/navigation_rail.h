#pragma once

#include "ui/shell/rail_icons.h"

#include <QString>
#include <QWidget>

#include <array>

class QAbstractButton;
class QLabel;

namespace zelko {

// The narrow dark rail on the left of the main layout: the round "ME" badge,
// then one icon button per module (label as tooltip and accessible name; read
// by assistive tools as a page tab, selected with its module), the
// selected one filled in the brand blue, and the count of new friend
// applications on the contacts entry.
class NavigationRail : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 70;
    static constexpr int kModuleCount = 4;
    static constexpr int kChatModule = 0;
    static constexpr int kContactsModule = 1;

    struct Module
    {
        QString label;
        shell::RailIcon icon;
    };
    // "消息", "联系人", "咨询", "我的", in rail order.
    static const std::array<Module, kModuleCount> &modules();

    explicit NavigationRail(QWidget *parent = nullptr);

    // Marks `index` as the selected module.
    void setCurrent(int index);
    int current() const { return m_current; }
    // The contacts entry's count; hidden unless it is above 0.
    void setContactsBadge(int count);

    QAbstractButton *button(int index) const { return m_buttons.at(index); }
    QLabel *contactsBadge() const { return m_badge; }

signals:
    // A module entry was clicked (also the selected one).
    void moduleSelected(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::array<QAbstractButton *, kModuleCount> m_buttons{};
    QLabel *m_badge;
    int m_current = -1;
};

} // namespace zelko
