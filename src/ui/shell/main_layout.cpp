/*
 * Shows one module screen at a time beside the rail. A rail click goes through selectModule, which
 * writes the index to the shared current-module state; that state's change signal, not the click,
 * then calls showModule, so a change made elsewhere takes the same path. Each switch builds a new
 * screen and discards the old one, so nothing held only in a screen widget outlives it. The
 * contacts badge follows the friend-application count in the same way.
 */
#include "ui/shell/main_layout.h"

#include "account/profile_service.h"
#include "context/app_context.h"
#include "im/friend/tim_friend_service.h"
#include "ui/dialogs/input_dialog.h"
#include "ui/shell/navigation_rail.h"
#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QTimer>

namespace zelko {

using namespace Qt::Literals::StringLiterals;

namespace {

// Centred grey text: the consulting placeholder, and the title of a module
// whose screen is not there.
QLabel *centredNote(const QString &text, const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(text);
    theme::setTextLook(*label, theme::subtitleColor(), 16);
    return label;
}

} // namespace

MainLayout::MainLayout(AppContext &context, Modules modules, QWidget *parent)
    : QWidget(parent), m_context(context), m_modules(std::move(modules)), m_rail(new NavigationRail(this))
{
    setObjectName(u"/home"_s); // the location it is the screen of
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_rail);
    auto *content = new QWidget(this);
    content->setObjectName(u"moduleContent"_s);
    m_content = new QStackedLayout(content);
    m_content->setContentsMargins(0, 0, 0, 0);
    row->addWidget(content, 1);

    connect(m_rail, &NavigationRail::moduleSelected, this, &MainLayout::selectModule);
    State<int> &module = m_context.currentModuleProvider();
    connect(&module, &StateSignals::changed, this, [this] { showModule(m_context.currentModuleProvider().value()); });
    // The signal reports only later changes, so the module already set is shown by hand; m_content
    // must exist by now.
    showModule(module.value());

    State<int> &applications = m_context.timFriendService().newFriendApplicationCountProvider();
    connect(&applications, &StateSignals::changed, this, [this] {
        m_rail->setContactsBadge(m_context.timFriendService().newFriendApplicationCountProvider().value());
    });
    m_rail->setContactsBadge(applications.value());

    // With this layout as receiver, the call is dropped if the layout is destroyed before the
    // delay ends.
    QTimer::singleShot(kNicknamePromptDelayMs, this, &MainLayout::promptForNickname);
}

MainLayout::~MainLayout() = default;

void MainLayout::selectModule(int index)
{
    // Valid indexes are 0 to 3; -1 or 4 leaves the state untouched and starts no reload.
    if (index < 0 || index >= NavigationRail::kModuleCount)
        return;
    if (index == NavigationRail::kContactsModule) {
        // Both run on by themselves; the contacts screen shows what they publish.
        m_context.timFriendService().getNewFriendApplication();
        if (m_modules.reloadGroups)
            m_modules.reloadGroups();
    }
    m_context.currentModuleProvider().set(index);
}

void MainLayout::showModule(int index)
{
    // The state can hold a value that did not pass through selectModule; one out of range shows
    // module 0, but the state itself keeps its value.
    if (index < 0 || index >= NavigationRail::kModuleCount)
        index = 0;
    m_rail->setCurrent(index);
    QWidget *next = makeScreen(index);
    if (m_screen) {
        m_content->removeWidget(m_screen);
        // Taking a widget out of the layout does not delete it. Deferring the deletion lets a
        // handler of the old screen that caused the switch finish first.
        m_screen->deleteLater();
    }
    m_screen = next;
    m_content->addWidget(m_screen);
    m_content->setCurrentWidget(m_screen);
}

QWidget *MainLayout::makeScreen(int index)
{
    // Tested before the factories, so an entry in screens[2] is not called.
    if (index == kConsultModule)
        return centredNote(kConsultPlaceholder, u"consultPlaceholder"_s);
    const auto &make = m_modules.screens.at(size_t(index));
    if (QWidget *screen = make ? make() : nullptr)
        return screen;
    return centredNote(NavigationRail::modules().at(size_t(index)).label, u"moduleTitle"_s);
}

void MainLayout::promptForNickname()
{
    // Read when the timer fires, so a name that arrived during the delay prevents the prompt.
    const LoginState &state = m_context.loginProvider().value();
    if (state.data && !state.data->userInfo.name.isEmpty())
        return;
    // The name is set by the backend from the first nickname chosen; until
    // then every start of the layout asks again.
    auto *dialog = new InputDialog({kNicknameTitle, {}, {}, kNicknameMaxLength, false}, this);
    // The dialog deletes itself after closing, and the QPointer member then becomes null without
    // further work.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_nicknameDialog = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        const std::optional<QString> nickname = dialog->outcome();
        if (nickname && !nickname->isEmpty())
            m_context.profileProvider().updateUserInfoNickname(*nickname); // runs on by itself
    });
    // open() returns at once, so the answer is handled in the finished handler above, which must
    // be connected first.
    dialog->open();
}

} // namespace zelko
