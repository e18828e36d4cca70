#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace zelko::backend {

// Readers of the backend's records return nothing and say why in `error`
// when a required field is missing or of the wrong type.

// The account as the backend describes it; its JSON form (24 keys, fixed
// order) is also the stored login record.
struct UserInfo
{
    QString id;
    QString name;
    QString nickname;
    QString gender;
    QString birthday;
    QString avatar;
    QString phone;
    QString signature;
    std::optional<QString> chatNo;
    std::optional<QString> password;
    QString inviteCode;
    QString inviteUid;
    QString channel;
    QString province;
    QString city;
    QString status;
    QString kickEndAt;
    QString deleteStatus;
    QString uid;
    QString userSig;
    QString iss;
    QString token;
    qint64 loginNum = 1;
    QString chatId;

    static std::optional<UserInfo> fromJson(const QJsonObject &json, QString *error = nullptr);
    // The 24 keys ("chat_no" and "password" may be null). A QJsonObject sorts
    // its keys: `toJsonText` writes them in the order of `keys()`.
    QJsonObject toJson() const;
    QByteArray toJsonText() const;
    // The keys in the order the backend and the stored record use.
    static const QStringList &keys();

    // Tolerant readers: none -> "" / none / 1; a text as is; other values in
    // their text form; `_parseInt` reads an integer or a decimal text, else 1.
    static QString _parseString(const QJsonValue &value);
    static std::optional<QString> _parseStringNullable(const QJsonValue &value);
    static qint64 _parseInt(const QJsonValue &value);

    friend bool operator==(const UserInfo &, const UserInfo &) = default;
};

// The "data" of the login answer.
struct LoginRsp
{
    UserInfo userInfo;

    static std::optional<LoginRsp> fromJson(const QJsonObject &json, QString *error = nullptr);
    QJsonObject toJson() const { return QJsonObject{{QStringLiteral("user_info"), userInfo.toJson()}}; }
    // {"user_info": {...}} with the keys of UserInfo in order: the stored login record.
    QByteArray toJsonText() const;

    friend bool operator==(const LoginRsp &, const LoginRsp &) = default;
};

// The "data" of endpoints that return nothing.
struct EmptyRsp
{
    static std::optional<EmptyRsp> fromJson(const QJsonObject &, QString * = nullptr) { return EmptyRsp{}; }
    QJsonObject toJson() const { return {}; }

    friend bool operator==(const EmptyRsp &, const EmptyRsp &) = default;
};

// One entry of the login-device list.
struct LoginDevice
{
    QString id;
    QString deviceName;
    QString deviceId;
    QString ip;                       // shown as the location
    std::optional<QString> updateAt;  // last activity

    // "token" must be a text too; it is checked and not kept.
    static std::optional<LoginDevice> fromJson(const QJsonObject &json, QString *error = nullptr);
    // The whole list, or nothing when any entry breaks a rule.
    static std::optional<QList<LoginDevice>> listFromJson(const QList<QJsonObject> &entries, QString *error = nullptr);
    QJsonObject toJson() const;

    friend bool operator==(const LoginDevice &, const LoginDevice &) = default;
};

// A JSON value's text form: a text as is, an integral number without a
// fraction, true/false, compact JSON for objects and lists; "" for null.
QString jsonValueText(const QJsonValue &value);

} // namespace zelko::backend
