#pragma once

#include "ui/media/media_source.h"

#include <QImage>
#include <QWidget>

namespace zelko {

class FileCache;
class MsgPicView;

// The in-list preview of a picture or a video message: a box 200 high and
// 200 × (width ÷ height) wide (ratio 1 when the height is below 1), no wider
// than 300, with corners of radius 8. A web picture loads through MsgPicView;
// a message's own local file is drawn covering the box (a broken-picture mark
// when it cannot be read); a video shows the play mark over it. Clicks are
// the row's business.
class ImageMessageWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kMaxWidth = 300;
    static constexpr int kHeight = 200;

    ImageMessageWidget(FileCache *cache, const MediaSource &source, int width, int height, qreal maxWidth,
                       bool video, QWidget *parent = nullptr);

    // The preview box of a picture `width` × `height`.
    static QSize previewSize(int width, int height, qreal maxWidth = kMaxWidth);

    QSize sizeHint() const override { return m_box; }
    bool showsPlayMark() const { return m_video; }
    bool localPictureFailed() const { return m_localFailed; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize m_box;
    bool m_video;
    MsgPicView *m_network = nullptr;
    QImage m_local;
    bool m_localFailed = false;
};

} // namespace zelko
