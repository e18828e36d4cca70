#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace zelko {

// Shows and hides one region's menu; shared between the region and its
// owner, whose entries close the menu through it.
class ContextMenuController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool isShowing() const { return m_panel && m_panel->isVisible(); }
    void hide();

private:
    friend class PcContextMenuRegion;
    QPointer<QWidget> m_panel;
};

// The desktop right-click menu of a region (a conversation row, a message
// row, or a painted list's viewport): single and double clicks go to the
// region's actions; a right press opens a 160-wide white panel anchored at
// the region's top-left corner plus an offset: (x + 2, 0), or (x + 2, −110)
// when the pointer is more than 400 below the window's top, so the menu stays
// on screen. Near the left edge (x + 2 at or left of the threshold) the
// alternative menu is built instead. A click outside the panel, or Esc,
// closes it.
class PcContextMenuRegion : public QObject
{
    Q_OBJECT
public:
    // Adds the menu's entries (MenuButton) to the panel's column.
    using MenuBuilder = std::function<void(QVBoxLayout &entries, ContextMenuController &controller)>;

    struct Options
    {
        std::function<void()> onTap;
        std::function<void()> onDoubleTap;
        MenuBuilder menu;
        MenuBuilder alternativeMenu;
        std::optional<qreal> threshold;
        bool disabled = false;
        std::function<void(bool shown)> onVisibilityChanged;
    };

    // Watches `region`'s mouse events; `controller` (shared with the owner)
    // must outlive the region.
    PcContextMenuRegion(QWidget *region, ContextMenuController &controller, Options options);
    ~PcContextMenuRegion() override;

    void setDisabled(bool disabled) { m_options.disabled = disabled; }
    // What a right press at `pos` (region coordinates) does; false when disabled.
    bool openAt(const QPoint &pos);

    // The state after the last right press: the panel's offset from the
    // region's top-left corner and whether the alternative menu is in use.
    QPoint menuOffset() const { return m_offset; }
    bool usesAlternativeMenu() const { return m_alternative; }
    QWidget *panel() const { return m_panel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_region;
    ContextMenuController &m_controller;
    Options m_options;
    QPoint m_offset;
    bool m_alternative = false;
    QPointer<QWidget> m_panel;
};

} // namespace zelko
