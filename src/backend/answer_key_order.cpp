#include "backend/answer_key_order.h"

#include <nlohmann/json.hpp>

namespace zelko::backend {

std::optional<QString> firstKeyAsSent(const QByteArray &body, QLatin1StringView member)
{
    // ordered_json keeps the keys of every object in the order they were read.
    const nlohmann::ordered_json document =
        nlohmann::ordered_json::parse(body.constBegin(), body.constEnd(), nullptr, /*allow_exceptions=*/false);
    if (!document.is_object())
        return std::nullopt;
    const auto found = document.find(std::string(member.data(), size_t(member.size())));
    if (found == document.end() || !found->is_object() || found->empty())
        return std::nullopt;
    const std::string &key = found->begin().key();
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

} // namespace zelko::backend
