/*
 * Turns QtKeychain's jobs into awaitable answers. Each public function builds a job, sets its key
 * and passes it to run(), which starts it, waits for a limited time and translates the result.
 * Jobs must be made with new, because they delete themselves.
 */
#include "transport/module/keychain_access.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <chrono>

namespace zelko::transport::keychain {

namespace {

constexpr std::chrono::milliseconds kTimeout{5000};

// A missing entry is kept apart from a keychain that cannot be used, so a caller can tell the two.
// Codes not listed become Failed.
KeychainAnswer::Status statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return KeychainAnswer::Status::Ok;
    case QKeychain::EntryNotFound:
        return KeychainAnswer::Status::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::OtherError:
        return KeychainAnswer::Status::Unreachable;
    default:
        return KeychainAnswer::Status::Failed;
    }
}

// Starts the job and waits for it. The job deletes itself after `finished`,
// so a read's text is copied in that same turn; a late answer after the
// time-out touches nothing of this frame.
QCoro::Task<KeychainAnswer> run(QKeychain::Job *job)
{
    job->setAutoDelete(true);
    KeychainAnswer answer;
    // Connected before the wait below: slots run in the order of connection, so the answer is
    // filled in before the coroutine resumes.
    const auto copy = QObject::connect(job, &QKeychain::Job::finished, job, [&answer, job] {
        answer.status = statusOf(job->error());
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(job); read && job->error() == QKeychain::NoError)
            answer.text = read->textData();
    });
    // Set up before start(), so that a quick `finished` is not missed.
    auto finished = qCoro(job, &QKeychain::Job::finished, kTimeout);
    job->start();
    const auto done = co_await std::move(finished);
    QObject::disconnect(copy);
    // An empty result means that kTimeout passed without the signal.
    if (!done)
        answer.status = KeychainAnswer::Status::TimedOut;
    co_return answer;
}

} // namespace

QCoro::Task<KeychainAnswer> read(QString service, QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(key);
    co_return co_await run(job);
}

QCoro::Task<KeychainAnswer> write(QString service, QString key, QString text)
{
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setKey(key);
    job->setTextData(text);
    co_return co_await run(job);
}

QCoro::Task<KeychainAnswer> remove(QString service, QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setKey(key);
    co_return co_await run(job);
}

} // namespace zelko::transport::keychain
