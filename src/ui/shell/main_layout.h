#pragma once

#include "ui/dialogs/input_dialog.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class QStackedLayout;

namespace zelko {

class AppContext;
class NavigationRail;

// The screen of "/home" while a user is signed in: the navigation rail on the
// left and the current module's screen (`currentModuleProvider`) filling the
// rest. Shortly after it is shown it asks a user without a name for a nickname.
class MainLayout : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kConsultModule = 2;
    static inline const QString kConsultPlaceholder = QStringLiteral("📊 咨询模块（暂未开放，敬请期待）");
    static inline const QString kNicknameTitle = QStringLiteral("恭喜注册成功，请输入您的昵称");
    static constexpr int kNicknameMaxLength = 12;
    static constexpr int kNicknamePromptDelayMs = 500;

    // What the layout shows and reloads per module, given by the app layer
    // (which knows every screen).
    struct Modules
    {
        // Makes module i's screen; an unset entry (or nullptr) shows the
        // module's title. Module 2 always shows its placeholder.
        std::array<std::function<QWidget *()>, 4> screens;
        // Started, not awaited, each time the contacts module is selected,
        // with the reload of the friend applications.
        std::function<void()> reloadGroups;
    };

    MainLayout(AppContext &context, Modules modules, QWidget *parent = nullptr);
    ~MainLayout() override;

    NavigationRail &rail() const { return *m_rail; }
    // The shown module's screen.
    QWidget *moduleScreen() const { return m_screen; }
    // The nickname prompt while it is open.
    InputDialog *nicknameDialog() const { return m_nicknameDialog; }

    // As a click on the module's rail entry.
    void selectModule(int index);

private:
    void showModule(int index);
    QWidget *makeScreen(int index);
    void promptForNickname();

    AppContext &m_context;
    Modules m_modules;
    NavigationRail *m_rail;
    QStackedLayout *m_content;
    QWidget *m_screen = nullptr;
    QPointer<InputDialog> m_nicknameDialog;
};

} // namespace zelko
