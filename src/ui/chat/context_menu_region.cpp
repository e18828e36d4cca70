/*
 * Turns mouse events on a watched widget into tap callbacks and a right-click popup menu. A right
 * press goes to openAt(), which works out the offset and the menu variant, creates a new
 * MenuPanel, lets the builder fill it and shows it. The region and the controller hold guarded
 * pointers to the same panel, so a menu entry can close it through the controller. A panel lives
 * for one showing: hiding it reports the change and schedules its deletion.
 */
#include "ui/chat/context_menu_region.h"

#include "ui/theme/palette.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace zelko {

namespace {

constexpr int kPanelWidth = 160;
constexpr int kLowerHalfY = 400;  // pointer this far below the window's top opens the menu upwards
constexpr int kUpwardOffset = -110;
constexpr int kShadow = 8;        // room around the card for its shadow

// The popup window: a transparent frame around the white card, so the card's
// soft shadow has room; a press outside closes it (Qt::Popup), so does Esc.
class MenuPanel : public QWidget
{
public:
    MenuPanel(QWidget *parent, std::function<void()> onHidden)
        : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
          m_onHidden(std::move(onHidden))
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAccessibleName(QStringLiteral("菜单"));
        card = new QWidget(this);
        card->setObjectName(QStringLiteral("menuCard"));
        card->setFixedWidth(kPanelWidth);
        // The card is a plain QWidget, so its white background and outline are painted from this
        // filter, in answer to its paint event.
        card->installEventFilter(this);
        auto *shadow = new QGraphicsDropShadowEffect(card);
        shadow->setBlurRadius(12);
        shadow->setOffset(0, 2);
        shadow->setColor(theme::menuShadow());
        card->setGraphicsEffect(shadow);
        entries = new QVBoxLayout(card);
        entries->setContentsMargins(0, 4, 0, 4);
        entries->setSpacing(0);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(kShadow, kShadow, kShadow, kShadow);
        outer->addWidget(card);
    }

    QWidget *card;
    QVBoxLayout *entries;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == card && event->type() == QEvent::Paint) {
            QPainter painter(card);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(theme::menuOutline(), 0.5));
            painter.setBrush(theme::cardSurface());
            // The pen is centred on the path, so insetting by half its 0.5 width keeps the outline
            // inside the card: at a width of 160 the path runs from 0.25 to 159.75.
            painter.drawRoundedRect(QRectF(card->rect()).adjusted(0.25, 0.25, -0.25, -0.25), 4, 4);
        }
        return false;
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void hideEvent(QHideEvent *event) override
    {
        QWidget::hideEvent(event);
        // The callback is emptied before it runs, so a second hide event cannot report again.
        // Deletion is deferred because the hide may come from the click handler of an entry, which
        // is itself a child of this panel.
        if (m_onHidden)
            std::exchange(m_onHidden, nullptr)();
        // A hidden popup is not shown again: the next right press builds a new one.
        deleteLater();
    }

private:
    std::function<void()> m_onHidden;
};

} // namespace

void ContextMenuController::hide()
{
    if (m_panel)
        m_panel->hide();
}

// Being a child of the widget it watches, the region object is destroyed with that widget at the
// latest.
PcContextMenuRegion::PcContextMenuRegion(QWidget *region, ContextMenuController &controller, Options options)
    : QObject(region), m_region(region), m_controller(controller), m_options(std::move(options))
{
    region->installEventFilter(this);
}

PcContextMenuRegion::~PcContextMenuRegion()
{
    // The menu follows its region: it goes with it.
    if (m_panel)
        delete m_panel.data();
}

bool PcContextMenuRegion::openAt(const QPoint &pos)
{
    if (m_options.disabled || !m_region)
        return false;
    const QWidget *window = m_region->window();
    const int windowY = m_region->mapTo(window, pos).y();
    // A press at x = 50 and 450 below the window's top gives (52, −110); at exactly 400 it is
    // still (52, 0). With a threshold of 60, 52 selects the alternative menu, provided one is set.
    m_offset = QPoint(pos.x() + 2, windowY > kLowerHalfY ? kUpwardOffset : 0);
    m_alternative = m_options.alternativeMenu && m_options.threshold && m_offset.x() <= *m_options.threshold;

    if (m_panel)
        delete m_panel.data();
    // The callback belongs to the panel, so it reaches the region through a guarded pointer and
    // does nothing once the region is gone.
    QPointer<PcContextMenuRegion> self(this);
    auto *panel = new MenuPanel(m_region, [self] {
        if (self && self->m_options.onVisibilityChanged)
            self->m_options.onVisibilityChanged(false);
    });
    m_panel = panel;
    m_controller.m_panel = panel;
    const MenuBuilder &build = m_alternative ? m_options.alternativeMenu : m_options.menu;
    if (build)
        build(*panel->entries, m_controller);
    // The size depends on the entries, so this has to follow the builder; the panel is also moved
    // before it is shown, so it does not jump.
    panel->adjustSize();
    // The card's top-left corner sits at the anchor; the frame around it holds the shadow.
    panel->move(m_region->mapToGlobal(m_offset) - QPoint(kShadow, kShadow));
    panel->show();
    if (m_options.onVisibilityChanged)
        m_options.onVisibilityChanged(true);
    return true;
}

bool PcContextMenuRegion::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_region)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            openAt(mouse->position().toPoint());
            // Consumed whether or not a menu opened, so the right press of a disabled region does
            // not reach the widget either.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Qt sends press, release, double click, release for a double click, so onTap runs both
        // before and after onDoubleTap.
        if (mouse->button() == Qt::LeftButton && m_options.onTap)
            m_options.onTap();
        break;
    }
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && m_options.onDoubleTap)
            m_options.onDoubleTap();
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace zelko
