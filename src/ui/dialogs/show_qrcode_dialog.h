#pragma once

#include "ui/dialogs/rounded_dialog.h"

#include <QString>

class QLabel;
class QPushButton;

namespace zelko {

// The user's QR card "我的二维码名片": a 200 × 200 QR Code of "zelko:" + the
// user ID with the logo in its centre, a grey line asking to scan it, and
// "关闭". When the code cannot be made the area says "二维码生成失败".
class ShowQrcodeDialog : public RoundedDialog
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("我的二维码名片");
    static inline const QString kFailure = QStringLiteral("二维码生成失败");
    static constexpr int kCodeSide = 200;
    static constexpr int kLogoSide = 40;

    explicit ShowQrcodeDialog(const QString &userId, QWidget *parent = nullptr);

    // Shows the card modally over `parent` until it is closed.
    static void showFor(QWidget *parent, const QString &userId);

    // The text the code carries: "zelko:" followed by the user ID.
    static QString qrText(const QString &userId);

    bool hasCode() const { return m_hasCode; }
    QLabel *codeLabel() const { return m_code; } // the picture, or the failure text
    QPushButton *closeButton() const { return m_close; }

private:
    QLabel *m_code;
    QPushButton *m_close;
    bool m_hasCode = false;
};

} // namespace zelko
