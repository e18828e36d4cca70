/*
 * Cuts a text at a keyword and colours the pieces for display.
 */
#include "im/records/search_results.h"

namespace zelko {

QList<RickContent> highlightRuns(const QString &text, const QString &keyword, quint32 plainColor)
{
    if (text.isEmpty())
        return {};
    if (keyword.isEmpty())
        return {RickContent{text, plainColor}};
    QList<RickContent> runs;
    const QStringList pieces = text.split(keyword, Qt::KeepEmptyParts, Qt::CaseSensitive);
    for (const QString &piece : pieces) {
        // Pieces are empty where the keyword starts or ends the text.
        if (!piece.isEmpty())
            runs.append(RickContent{piece, plainColor});
        runs.append(RickContent{keyword, RunColor::Keyword});
    }
    // The loop ends with one keyword too many: "abcXdef" has become abc, X, def, X.
    runs.removeLast();
    return runs;
}

} // namespace zelko
