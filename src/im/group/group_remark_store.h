#pragma once

#include <QString>

namespace zelko {

// Where my remarks for groups are kept (seen only by me; the local storage).
class GroupRemarkStore
{
public:
    virtual ~GroupRemarkStore() = default;
    virtual void saveGroupRemark(const QString &groupId, const QString &remark) = 0;
};

} // namespace zelko
