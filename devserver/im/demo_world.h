#pragma once

#include <QObject>
#include <QString>

namespace zelko::devserver {

class ImService;

// The IM side of `--seed demo`: conversations between the demo users with a
// history of every message kind (texts with emoji codes, a picture, a file,
// a video, a voice clip, a contact card, a merged forward), two groups with
// their own history (one owned by the first demo user, one where they are a
// plain member), and the demo peer below. Media are generated here; a
// restart adds nothing twice.
bool seedDemoWorld(ImService &service);

// A demo user who answers: a one-to-one message to it gets a typing notice,
// then a reply a moment later, while nobody is logged in as that user.
class DemoPeer : public QObject
{
    Q_OBJECT
public:
    DemoPeer(ImService &service, QString userId, QObject *parent = nullptr);

private:
    void _onStored(const QString &msgID);
    void _answer(const QString &to, const QString &text);

    ImService &m_service;
    QString m_userId;
    int m_answered = 0;
};

} // namespace zelko::devserver
