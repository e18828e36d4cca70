/*
 * Sets the system clipboard's text first, then reports through the sink if one was given.
 */
#include "ui/components/clipboard_copy.h"

#include <QClipboard>
#include <QGuiApplication>

namespace zelko {

void copyTextToClipboard(const QString &text, const NoticeSink &notice)
{
    QGuiApplication::clipboard()->setText(text);
    if (notice)
        notice(QStringLiteral("复制成功"), true);
}

} // namespace zelko
