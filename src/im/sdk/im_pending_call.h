#pragma once

#include "im/records/im_types.h"

#include <QObject>
#include <QTimer>

namespace zelko {

// One request of RemoteImSdk waiting for its reply: `finished` fires exactly
// once, with `result` set (the reply, or a client-side failure such as a
// time-out or a lost connection).
class ImPendingCall : public QObject
{
    Q_OBJECT
public:
    ImResult result;
    QTimer timer;

signals:
    void finished();
};

} // namespace zelko
