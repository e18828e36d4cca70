/*
 * Builds the card once, in the constructor: the user ID becomes the prefixed text, the text a QR
 * symbol, and the symbol a pixmap with the logo drawn over it. If encoding gives nothing, the same
 * label shows a message instead, so the layout is the same in both cases. Closing goes through
 * accept, which ends the modal loop that showFor runs.
 */
#include "ui/dialogs/show_qrcode_dialog.h"

#include "ui/components/flat_button.h"
#include "ui/components/logo_picture.h"
#include "ui/dialogs/qr_code.h"
#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zelko {

namespace {

QLabel *plainLabel(const QString &text, const QColor &color, int pixelSize, bool bold = false)
{
    // Created without a parent; the layout that the caller adds it to gives it one.
    auto *label = new QLabel;
    // Set before the text, so that characters which look like markup are shown as they are.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    theme::setTextLook(*label, color, pixelSize, bold);
    return label;
}

// The code with the logo over its centre, at the screen's pixel density.
QPixmap codePicture(const QrCode &code, qreal dpr)
{
    // Rendered in device pixels: at a ratio of 1.5 the image is 300 pixels wide, and the ratio set
    // on the pixmap below brings it back to 200 units.
    const int side = qRound(ShowQrcodeDialog::kCodeSide * dpr);
    QImage image = code.render(side);
    const QImage logo = logoPicture(dpr);
    // Without a logo the bare code is still returned.
    if (!logo.isNull()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const int logoSide = qRound(ShowQrcodeDialog::kLogoSide * dpr);
        // The logo hides 40 × 40 of 200 × 200 units, 4% of the code, which the reader's error
        // correction has to make up for; a larger logo costs more of that reserve.
        painter.drawImage(QRect((side - logoSide) / 2, (side - logoSide) / 2, logoSide, logoSide), logo);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

} // namespace

ShowQrcodeDialog::ShowQrcodeDialog(const QString &userId, QWidget *parent)
    : RoundedDialog(12, parent), m_code(new QLabel), m_close(new FlatButton(
                                                        FlatButton::quiet(theme::successGreen(), theme::successGreen(), 14),
                                                        QStringLiteral("关闭")))
{
    setObjectName(QStringLiteral("qrcodeDialog"));
    setWindowTitle(kTitle);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(8);
    QLabel *title = plainLabel(kTitle, theme::textColor(), 16, true);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);

    // The 260 × 280 card area: the code, then the line under it.
    auto *area = new QWidget;
    area->setObjectName(QStringLiteral("codeArea"));
    area->setFixedSize(260, 280);
    auto *areaColumn = new QVBoxLayout(area);
    areaColumn->setContentsMargins(0, 16, 0, 16);
    areaColumn->setSpacing(16);
    m_code->setObjectName(QStringLiteral("code"));
    m_code->setAccessibleName(kTitle);
    m_code->setAlignment(Qt::AlignCenter);
    // Fixed, so that the failure text takes the same room as the picture.
    m_code->setFixedSize(kCodeSide, kCodeSide);
    if (const std::optional<QrCode> code = QrCode::encode(qrText(userId))) {
        // Uses the pixel ratio at construction; the picture is not made again if the ratio changes
        // later.
        m_code->setPixmap(codePicture(*code, devicePixelRatioF()));
        m_hasCode = true;
    } else {
        m_code->setTextFormat(Qt::PlainText);
        m_code->setText(kFailure);
        theme::setTextLook(*m_code, theme::subtitleColor(), 14);
    }
    areaColumn->addWidget(m_code, 0, Qt::AlignHCenter);
    QLabel *hint = plainLabel(QStringLiteral("扫一扫上面的二维码，添加我为好友"), theme::subtitleColor(), 13);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setAlignment(Qt::AlignCenter);
    areaColumn->addWidget(hint);
    areaColumn->addStretch(1);
    column->addWidget(area, 0, Qt::AlignHCenter);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setAccessibleName(m_close->text());
    // Keeps Enter from pressing the button merely because it is in a dialog.
    m_close->setAutoDefault(false);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setMinimumSize(64, 32);
    actions->addWidget(m_close);
    column->addLayout(actions);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

void ShowQrcodeDialog::showFor(QWidget *parent, const QString &userId)
{
    // Lives on the stack: exec blocks until the dialog closes, and then it is destroyed.
    ShowQrcodeDialog dialog(userId, parent);
    dialog.exec();
}

QString ShowQrcodeDialog::qrText(const QString &userId)
{
    return QStringLiteral("zelko:") + userId;
}

} // namespace zelko
