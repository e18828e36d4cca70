// The restartable one-second flag (the peer-is-typing holder of the message layer).

#include "account/countdown.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace zelko;

class CountdownTest : public QObject
{
    Q_OBJECT

private slots:
    // True until one second after the last call; a call re-arms the second.
    void flagStaysUpUntilASecondAfterTheLastCall()
    {
        SmsCountdownNotifier flag;
        QSignalSpy changes(&flag, &StateSignals::changed);
        QElapsedTimer clock;
        clock.start();
        flag.setInputting();
        QVERIFY(flag.value());
        QTest::qWait(400);
        flag.setInputting(); // re-arms: the first second would end 600 ms from here
        const qint64 second = clock.elapsed();
        QVERIFY(changes.wait(3000));
        QVERIFY(!flag.value());
        // Not restarted, it would drop 600 ms after the second call (timers may run a little early).
        QVERIFY2(clock.elapsed() - second >= 850, "the flag dropped before a second after the last call");
        QCOMPARE(changes.count(), 2); // up once, down once
    }
};

QTEST_GUILESS_MAIN(CountdownTest)
#include "test_countdown.moc"
