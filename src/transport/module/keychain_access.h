#pragma once

#include "transport/transport.h"

namespace zelko::transport::keychain {

// The desktop keychain through QtKeychain; a keychain that does not answer
// within a few seconds (no daemon behind the bus name, a prompt nobody can
// see) counts as timed out.
QCoro::Task<KeychainAnswer> read(QString service, QString key);
QCoro::Task<KeychainAnswer> write(QString service, QString key, QString text);
QCoro::Task<KeychainAnswer> remove(QString service, QString key);

} // namespace zelko::transport::keychain
