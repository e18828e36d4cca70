/*
 * Decides revocation from two status fields, either of which alone suffices.
 */
#include "im/records/message_rows.h"

namespace zelko {

bool isRevoked(const ImMessage &message)
{
    return message.displayStatus == ImMessageStatus::Revoked
        || message.status == ImMessageStatus::Revoked;
}

} // namespace zelko
