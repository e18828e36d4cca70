#include "im/records/im_types.h"

// The JSON forms of the records come from their field lists (jsonFields());
// only the records' own operations are here.

namespace zelko {

ImResult ImResult::success(QJsonValue data, QString desc)
{
    return ImResult{0, std::move(desc), std::move(data)};
}

ImResult ImResult::failure(int code, QString desc)
{
    return ImResult{code, std::move(desc), QJsonValue(QJsonValue::Undefined)};
}

ImGroupMemberBrief ImGroupMember::brief() const
{
    return ImGroupMemberBrief{userID, nickName, nameCard, friendRemark, faceUrl};
}

std::optional<ImImage> ImImageElem::image(int type) const
{
    for (const ImImage &variant : imageList) {
        if (variant.type == type)
            return variant;
    }
    return std::nullopt;
}

} // namespace zelko
