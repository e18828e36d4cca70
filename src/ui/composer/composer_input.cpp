/*
 * Keeps a text document, where an emoji is one picture, in step with plain text, where the same
 * emoji is a code of several characters. map() walks the document and gives both the plain text
 * and a table from document positions to text indexes; the caret, copying and change reports go
 * through that table. Text from outside enters through showText(), which rebuilds the document
 * only when needed and holds m_syncing meanwhile. The user's own changes leave through edited(),
 * caretMoved() and submitted().
 */
#include "ui/composer/composer_input.h"

#include "common/emoji_manager.h"
#include "ui/special_text/chat_special_text_span_builder.h"
#include "ui/theme/palette.h"

#include <QHash>
#include <QKeyEvent>
#include <QMimeData>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QUrl>

#include <algorithm>

namespace zelko {

namespace {

// rebuild() stores a picture's code under this key and map() reads it back, so both must use the
// same one.
constexpr int kCodeProperty = ChatSpecialTextSpanBuilder::kEmojiCodeProperty;
const QString kEmojiScheme = QStringLiteral("emoji");

} // namespace

ComposerInput::ComposerInput(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    QFont font = this->font();
    font.setPixelSize(14);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, theme::inkText());
    setPalette(palette);
    connect(document(), &QTextDocument::contentsChanged, this, &ComposerInput::onContentsChanged);
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (!m_syncing)
            emit caretMoved(caret());
    });
}

ComposerInput::Mapping ComposerInput::map() const
{
    // Take "a", a picture whose code has four characters, and "b": the text is six long and
    // indexAt is 0, 1, 5, 6, the last entry being the end.
    Mapping mapping;
    const QTextDocument *doc = document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // The break between two blocks takes up one document position, so it needs its own entry
        // as well as the newline.
        if (block != doc->begin()) {
            mapping.indexAt.append(int(mapping.text.size()));
            mapping.text += u'\n';
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const bool picture = format.isImageFormat();
            const QString code = picture ? format.property(kCodeProperty).toString() : QString();
            for (const QChar c : fragment.text()) {
                // Appended before the text grows, so each entry is the index just in front of that
                // position's character.
                mapping.indexAt.append(int(mapping.text.size()));
                if (picture && c == QChar::ObjectReplacementCharacter) {
                    mapping.text += code;
                    ++mapping.pictures;
                } else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
                    mapping.text += u'\n';
                } else {
                    mapping.text += c;
                }
            }
        }
    }
    // The entry for the end position. Even an empty document gives one entry, which is why callers
    // may use size() - 1 as a valid position.
    mapping.indexAt.append(int(mapping.text.size()));
    return mapping;
}

int ComposerInput::positionOf(const Mapping &mapping, int index) const
{
    if (index < 0)
        return int(mapping.indexAt.size()) - 1;
    // The search needs sorted entries, which map() gives because its text only grows. An index
    // inside a code lands just after the picture: with 0, 1, 5, 6, index 3 finds the 5 and gives
    // position 2. An index past the end gives the last position.
    const auto it = std::lower_bound(mapping.indexAt.cbegin(), mapping.indexAt.cend(), index);
    return it == mapping.indexAt.cend() ? int(mapping.indexAt.size()) - 1 : int(it - mapping.indexAt.cbegin());
}

QString ComposerInput::underlyingText() const
{
    return map().text;
}

int ComposerInput::caret() const
{
    const Mapping mapping = map();
    const int position = std::clamp(textCursor().position(), 0, int(mapping.indexAt.size()) - 1);
    return mapping.indexAt.at(position);
}

void ComposerInput::rebuild(const QList<SpecialTextSpan> &spans)
{
    // Clearing and inserting both fire contentsChanged, so the caller must have set m_syncing
    // first.
    document()->clear();
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (const SpecialTextSpan &span : spans) {
        if (span.kind != SpecialTextSpan::Kind::Emoji) {
            // Line feeds in the text become new blocks, which map() turns back into newlines. The
            // explicit empty format keeps text after a picture from picking up its tooltip and
            // code.
            cursor.insertText(span.text, QTextCharFormat());
            continue;
        }
        QTextImageFormat picture;
        // The scheme in front of the path lets loadResource() tell these names from other
        // resources.
        picture.setName(kEmojiScheme + u':' + span.content); // the asset path
        picture.setWidth(kEmojiSide);
        picture.setHeight(kEmojiSide);
        picture.setVerticalAlignment(QTextCharFormat::AlignBottom);
        picture.setProperty(kCodeProperty, span.text);
        picture.setToolTip(EmojiManager::getEmojiMap().value(span.text));
        cursor.insertImage(picture);
    }
    cursor.endEditBlock();
}

void ComposerInput::showText(const QString &text, int cursor)
{
    // The signals of the rebuild and of the caret move arrive while this is set and are dropped;
    // otherwise they would be reported as the user's edits.
    m_syncing = true;
    Mapping mapping = map();
    const QList<SpecialTextSpan> spans = SpecialTextReader::read(text);
    // If the document holds one code as literal text, both texts are equal, but mapping.pictures
    // is 0 and this count is 1, so the document is still rebuilt.
    const auto codes = std::count_if(spans.cbegin(), spans.cend(), [](const SpecialTextSpan &span) {
        return span.kind == SpecialTextSpan::Kind::Emoji;
    });
    // Rebuilt when the text differs, or when a code typed as text should
    // become its picture.
    const bool rebuilt = mapping.text != text || mapping.pictures != codes;
    if (rebuilt) {
        rebuild(spans);
        // The old table describes the replaced document and can't place the caret in the new one.
        mapping = map();
    }
    QTextCursor caret = textCursor();
    // A caret already in place is left alone, which also keeps a selection. A cursor of -1 matches
    // no entry, so it leads to positionOf() and the end.
    if (rebuilt || mapping.indexAt.value(caret.position()) != cursor) {
        caret.setPosition(positionOf(mapping, cursor));
        setTextCursor(caret);
    }
    m_syncing = false;
}

void ComposerInput::onContentsChanged()
{
    if (m_syncing)
        return;
    const Mapping mapping = map();
    const int position = std::clamp(textCursor().position(), 0, int(mapping.indexAt.size()) - 1);
    emit edited(mapping.text, mapping.indexAt.at(position));
}

void ComposerInput::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (event->modifiers() & Qt::ShiftModifier) {
            // Starts a new block, where the base class would insert a line separator; map() reads
            // either as a newline.
            textCursor().insertText(QStringLiteral("\n"));
            ensureCursorVisible();
        } else {
            // The key isn't passed to the base class, so no line break gets into the text being
            // submitted.
            emit submitted();
        }
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

QVariant ComposerInput::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource || name.scheme() != kEmojiScheme)
        return QTextEdit::loadResource(type, name);
    // Scaled once per asset and pixel ratio, for every composer.
    static QHash<QString, QPixmap> pictures;
    const QString assetPath = name.path();
    const qreal ratio = devicePixelRatioF();
    // The ratio is part of the key because a window can move to a screen with another one.
    const QString key = assetPath + u'@' + QString::number(ratio);
    auto it = pictures.find(key);
    if (it == pictures.end()) {
        QPixmap picture(EmojiManager::resourcePath(assetPath)); // only the program's own resources
        if (!picture.isNull()) {
            // At a ratio of 1.5 the picture is scaled to fit 33 x 33 pixels and still drawn 22
            // wide at most.
            picture = picture.scaled(QSize(kEmojiSide, kEmojiSide) * ratio, Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
            picture.setDevicePixelRatio(ratio);
        }
        // A picture that failed to load is stored too, so it isn't looked up again at each
        // repaint.
        it = pictures.insert(key, picture);
    }
    return *it;
}

bool ComposerInput::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void ComposerInput::insertFromMimeData(const QMimeData *source)
{
    // Plain text only: no markup, pictures or files reach the composer.
    if (source->hasText())
        textCursor().insertText(source->text(), QTextCharFormat());
}

QMimeData *ComposerInput::createMimeDataFromSelection() const
{
    // Selecting only the picture in the example of map(), positions 1 to 2, gives indexes 1 to 5
    // and so copies its whole code.
    const Mapping mapping = map();
    const QTextCursor cursor = textCursor();
    const int last = int(mapping.indexAt.size()) - 1;
    const int from = mapping.indexAt.at(std::clamp(cursor.selectionStart(), 0, last));
    const int to = mapping.indexAt.at(std::clamp(cursor.selectionEnd(), 0, last));
    auto *data = new QMimeData;
    data->setText(mapping.text.mid(from, to - from));
    return data;
}

} // namespace zelko
