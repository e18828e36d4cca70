/*
 * Lays out and paints the rail and reports clicks, but leaves the choice of module to its owner. A
 * click puts the check marks back to m_current and emits moduleSelected; the marks move when the
 * owner answers with setCurrent. No button group is involved: setCurrent writes the check state of
 * all the buttons, which keeps one selected. An accessibility factory recognises the rail's
 * buttons and describes them as tabs, reading the same check state and pressing through the same
 * click path.
 */
#include "ui/shell/navigation_rail.h"

#include "ui/theme/theme.h"
#include "ui/theme/palette.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zelko {

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor kRailBackground = theme::railBackground();
// The button is larger than its icon by (48 - 28) / 2 = 10 pixels on each side. The rail's
// spacings subtract this margin, so that distances are measured from the icons and not from the
// button edges.
constexpr int kButtonSize = 48;
constexpr int kIconSize = 28;

// One module entry: the module's icon, filled in the brand blue while
// checked (selected), outlined in light grey otherwise; a soft backdrop on
// hover and a ring while it has the keyboard focus.
class RailButton : public QAbstractButton
{
public:
    RailButton(shell::RailIcon icon, QWidget *parent) : QAbstractButton(parent), m_icon(icon)
    {
        setCheckable(true);
        setFixedSize(kButtonSize, kButtonSize);
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the button, but a mouse click does not move the focus to it.
        setFocusPolicy(Qt::TabFocus);
        // Makes Qt repaint the button when the pointer enters or leaves; paintEvent relies on that
        // for the hover backdrop.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A stroke is centred on its path, so the 1.5-wide ring reaches 0.75 beyond the frame. The
        // inset leaves a 45 by 45 frame in the 48-pixel button and keeps the ring from being
        // clipped.
        const QRectF frame = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        if (underMouse() || isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(isDown() ? theme::railPressed() : theme::railHover());
            painter.drawRoundedRect(frame, 8, 8);
        }
        // m_keyboardFocus keeps its last value after the focus leaves, so hasFocus() must be
        // tested as well.
        if (hasFocus() && m_keyboardFocus) {
            painter.setPen(QPen(theme::brandBlue().lighter(130), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(frame, 8, 8);
        }
        // The icon is rendered at the screen's real resolution: at ratio 2 it has 56 by 56 pixels
        // but still covers 28 by 28 logical units, which the centring below counts in.
        const qreal ratio = devicePixelRatioF();
        const QPixmap icon = shell::railIconPixmap(m_icon, isChecked(), isChecked() ? theme::brandBlue() : theme::railIdleIcon(),
                                                   QSize(kIconSize, kIconSize), ratio);
        const QPoint at((width() - kIconSize) / 2, (height() - kIconSize) / 2);
        painter.drawPixmap(at, icon);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        // The ring marks keyboard navigation, not the focus a window hands
        // its first control when it opens.
        const Qt::FocusReason reason = event->reason();
        // Decided anew at each focus gain, so returning to the window by activation clears the
        // ring even if Tab had set it earlier. The base handler then requests the repaint.
        m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                          reason == Qt::ShortcutFocusReason;
        QAbstractButton::focusInEvent(event);
    }

private:
    shell::RailIcon m_icon;
    bool m_keyboardFocus = false;
};

// A module entry as assistive tools see it: a page tab, selected while its
// module shows, that a press selects.
class RailButtonAccessible : public QAccessibleWidget
{
public:
    explicit RailButtonAccessible(RailButton *button) : QAccessibleWidget(button, QAccessible::PageTab) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        // Read from the button on each query, so it follows setCurrent without a copy to keep in
        // step.
        state.selected = button()->isChecked();
        return state;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &actionName) override
    {
        // click() emits clicked as a mouse press and release would, so assistive tools reach
        // moduleSelected by the same route.
        if (actionName == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

// Qt offers the factory objects of other classes too; null leaves those to other factories. The
// cast is needed because RailButton has no Q_OBJECT, so the class name passed in cannot tell it
// from other buttons.
QAccessibleInterface *railButtonAccessible(const QString &, QObject *object)
{
    auto *button = dynamic_cast<RailButton *>(object);
    return button ? new RailButtonAccessible(button) : nullptr;
}

// The round "ME" badge at the top of the rail.
class MeBadge : public QWidget
{
public:
    explicit MeBadge(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(44, 44);
        setAccessibleName(u"ME"_s);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::brandBlue());
        painter.drawEllipse(QRectF(rect()));
        QFont font = painter.font();
        font.setPixelSize(14);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(theme::onAccent());
        painter.drawText(rect(), Qt::AlignCenter, u"ME"_s);
    }
};

// The red count on the contacts entry; its text is the count.
class CountBadge : public QLabel
{
public:
    explicit CountBadge(QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        QFont small = font();
        small.setPixelSize(10);
        small.setBold(true);
        setFont(small);
        // The badge covers a corner of the contacts button; this lets clicks and hovering there
        // reach the button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::failureRed());
        const QRectF pill(rect());
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter.setPen(theme::onAccent());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

// The position in this array is the module index used for the buttons, setCurrent and
// moduleSelected, so reordering it means changing kChatModule, kContactsModule and the layout's
// screens too.
const std::array<NavigationRail::Module, NavigationRail::kModuleCount> &NavigationRail::modules()
{
    static const std::array<Module, kModuleCount> kModules = {{
        {u"消息"_s, shell::RailIcon::Chat},
        {u"联系人"_s, shell::RailIcon::Person},
        {u"咨询"_s, shell::RailIcon::Assignment},
        {u"我的"_s, shell::RailIcon::Settings},
    }};
    return kModules;
}

NavigationRail::NavigationRail(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"navigationRail"_s);
    setAccessibleName(u"导航"_s);
    setFixedWidth(kWidth);
    // A function-local static is initialised once per process, so building another rail does not
    // install the factory again.
    static const bool accessibleRail = [] {
        QAccessible::installFactory(railButtonAccessible);
        return true;
    }();
    Q_UNUSED(accessibleRail);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(40);
    column->addWidget(new MeBadge(this), 0, Qt::AlignHCenter);
    column->addSpacing(40 - (kButtonSize - kIconSize) / 2);

    for (int index = 0; index < kModuleCount; ++index) {
        const Module &module = modules().at(size_t(index));
        auto *button = new RailButton(module.icon, this);
        button->setObjectName(u"module%1"_s.arg(index));
        button->setToolTip(module.label);
        button->setAccessibleName(module.label);
        connect(button, &QAbstractButton::clicked, this, [this, index] {
            setCurrent(m_current); // a click toggles the check mark: the state decides it
            emit moduleSelected(index);
        });
        m_buttons[size_t(index)] = button;
        // The last entry is pushed to the bottom by the stretch. Between the others the spacing is
        // 20 - (48 - 28) = 0: the buttons touch while their icons stand 20 pixels apart.
        if (index == kModuleCount - 1)
            column->addStretch(1);
        else if (index > 0)
            column->addSpacing(20 - (kButtonSize - kIconSize));
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addSpacing(20 - (kButtonSize - kIconSize) / 2);

    // Needs the loop above to have filled m_buttons. As a child of the contacts button, the badge
    // is placed in that button's coordinates and is destroyed with it.
    m_badge = new CountBadge(m_buttons[kContactsModule]);
    m_badge->setObjectName(u"contactsBadge"_s);
    m_badge->setAccessibleName(u"新的好友申请"_s);
    m_badge->hide();
    setCurrent(0);
}

// Emits no moduleSelected, since setChecked does not trigger clicked; the owner can therefore call
// it in response to that signal without a loop. An index outside 0 to 3 would leave no button
// checked, so callers must pass a valid one.
void NavigationRail::setCurrent(int index)
{
    m_current = index;
    for (int i = 0; i < kModuleCount; ++i)
        m_buttons[size_t(i)]->setChecked(i == index);
}

void NavigationRail::setContactsBadge(int count)
{
    m_badge->setText(QString::number(count));
    m_badge->setVisible(count > 0);
    if (count <= 0)
        return;
    const int height = 16;
    // Four pixels of room on each side of the digits, and never narrower than high, so a short
    // count gives a circle and a longer one a pill.
    const int width = qMax(height, m_badge->fontMetrics().horizontalAdvance(m_badge->text()) + 8);
    // The right edge stays at 48 - 2 = 46 whatever the width, so longer counts grow to the left:
    // width 16 starts at x 30, width 24 at x 22.
    m_badge->setGeometry(kButtonSize - width - 2, 2, width, height);
}

void NavigationRail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kRailBackground);
}

} // namespace zelko
