#pragma once

#include <QWidget>

namespace zelko {

// The strip shown while a voice message is recorded, 45 high: a green
// microphone, "录音中 " + the duration as mm:ss and six level bars.
class RecordingBar : public QWidget
{
    Q_OBJECT
public:
    explicit RecordingBar(QWidget *parent = nullptr);

    void setDuration(int seconds);
    void setLevel(double level);
    QString durationText() const;
    // Bar i's height for a level from 0 to 1.
    static int barHeight(int i, double level);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_seconds = 0;
    double m_level = 0.0;
};

} // namespace zelko
