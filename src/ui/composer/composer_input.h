#pragma once

#include "common/text_runs.h"

#include <QList>
#include <QTextEdit>

namespace zelko {

// The composer's text input. Emoji codes of the emoji table are shown as
// pictures while the underlying text keeps the codes; a code outside the
// table stays literal text. Every index it reports or takes (the caret) is
// in UTF-16 code units of the underlying text. Enter submits, Shift+Enter
// starts a new line; pasting inserts plain text only and copying gives the
// codes.
class ComposerInput : public QTextEdit
{
    Q_OBJECT
public:
    static constexpr int kEmojiSide = 22;

    explicit ComposerInput(QWidget *parent = nullptr);

    // The underlying text and the caret in it.
    QString underlyingText() const;
    int caret() const;
    // Shows `text` (pictures for the table's codes) with the caret at `cursor`
    // (-1: the end). A text equal to the shown one only moves the caret.
    void showText(const QString &text, int cursor);

signals:
    // The user edited the text: the new underlying text and caret.
    void edited(const QString &text, int cursor);
    // The caret moved without an edit.
    void caretMoved(int cursor);
    // Enter (without Shift).
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QVariant loadResource(int type, const QUrl &name) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    // The underlying text and, for each document position, its index in it.
    struct Mapping
    {
        QString text;
        QList<int> indexAt; // one more than the document's positions
        int pictures = 0;
    };
    Mapping map() const;
    int positionOf(const Mapping &mapping, int index) const;
    void rebuild(const QList<SpecialTextSpan> &spans);
    void onContentsChanged();

    bool m_syncing = false;
};

} // namespace zelko
