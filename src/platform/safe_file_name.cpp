/*
 * Turns a file name sent by a peer into one that can be created on disk, and puts copy numbers
 * into file names. safeFileName() works in a fixed order, each step on the result of the one
 * before: filter characters, trim the ends, mark device names, cut to the byte limit. Cutting and
 * numbering both use extensionStart(), so they agree on where the extension begins.
 */
#include "platform/safe_file_name.h"

#include <QRegularExpression>

namespace zelko {

namespace {

// Characters that change the direction text is shown in.
bool isDirectionMark(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F
        || c == 0x061C;
}

bool isRefused(char32_t c)
{
    switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return true;
    default:
        return false;
    }
}

// Where the extension of `name` starts (its dot): 1-10 letters or digits
// after the last dot, which is not the first character. -1 for none.
qsizetype extensionStart(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The first test covers both no dot (-1) and a leading dot (0). For "a.tar.gz" the last dot is
    // at 5, so only ".gz" counts as the extension.
    if (dot <= 0 || name.size() - dot - 1 < 1 || name.size() - dot - 1 > 10)
        return -1;
    for (qsizetype i = dot + 1; i < name.size(); ++i) {
        if (!name[i].isLetterOrNumber())
            return -1;
    }
    return dot;
}

QString trimEnds(QString name)
{
    qsizetype from = 0;
    while (from < name.size() && (name[from] == QLatin1Char('.') || name[from].isSpace()))
        ++from;
    qsizetype to = name.size();
    while (to > from && (name[to - 1] == QLatin1Char('.') || name[to - 1].isSpace()))
        --to;
    return name.mid(from, to - from);
}

// The longest start of `text` within `bytes` bytes of UTF-8, never splitting a character.
QString cutToBytes(const QString &text, qsizetype bytes)
{
    QString kept;
    qsizetype used = 0;
    // Whole code points are measured, so a surrogate pair is kept or dropped as one. With a limit
    // of 4, "aé€" uses 1 + 2 bytes, the 3 of "€" would make 6, and "aé" is returned.
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        const qsizetype size = one.toUtf8().size();
        if (used + size > bytes)
            break;
        kept += one;
        used += size;
    }
    return kept;
}

} // namespace

QString safeFileName(const QString &peerName)
{
    QString name;
    for (const char32_t c : peerName.toUcs4()) {
        if (isDirectionMark(c) || QChar::category(c) == QChar::Other_Control)
            continue;
        if (isRefused(c))
            name += QLatin1Char('_');
        else
            name += QString::fromUcs4(&c, 1);
    }
    // Trimming follows the filter because a dropped character may have hidden a dot or space at
    // either end.
    name = trimEnds(name);

    // Windows opens the device for these whatever the extension.
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The stem ends at the first dot, not the last: "con.tar.gz" gives "con" and becomes
    // "_con.tar.gz". Trimming the stem makes "NUL .txt" match too.
    const qsizetype firstDot = name.indexOf(QLatin1Char('.'));
    const QString stem = (firstDot < 0 ? name : name.left(firstDot)).trimmed();
    if (device.match(stem).hasMatch())
        name.prepend(QLatin1Char('_'));

    if (name.toUtf8().size() > kMaxFileNameBytes) {
        const qsizetype dot = extensionStart(name);
        const QString extension = dot < 0 ? QString() : name.mid(dot);
        const QString base = dot < 0 ? name : name.left(dot);
        // The extension's bytes are set aside first, and the base gets the rest. The cut can leave
        // a dot or space at the end of the base, hence the second trim.
        name = trimEnds(cutToBytes(base, kMaxFileNameBytes - extension.toUtf8().size())) + extension;
    }
    return name.isEmpty() ? QStringLiteral("file") : name;
}

QString numberedFileName(const QString &name, int n)
{
    if (n <= 0)
        return name;
    // The suffix comes on top of the length of `name`, which is not cut again: n = 999 adds six
    // bytes.
    const qsizetype dot = extensionStart(name);
    const QString suffix = QStringLiteral(" (%1)").arg(n);
    return dot < 0 ? name + suffix : name.left(dot) + suffix + name.mid(dot);
}

} // namespace zelko
