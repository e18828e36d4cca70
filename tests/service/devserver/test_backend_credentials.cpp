// What the backend half does with credentials and the URLs it stores: a
// password change signs the account's other devices out as a recovery does,
// SMS codes never lie in the database in the clear (the loopback test hook
// still tells them), and only http(s) avatar URLs with a host are stored.

#include "dev_server_process.h"
#include "signed_api_client.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using Reply = SignedApiClient::Reply;

class BackendCredentialsTest : public QObject
{
    Q_OBJECT

    DevServerProcess m_server;
    int m_nextPhone = 0;

    QString freshPhone() { return u"1350000%1"_s.arg(++m_nextPhone, 4, 10, QChar(u'0')); }

    // Every text of every table of the stand-in's database, as stored.
    QStringList storedTexts() const
    {
        QStringList texts;
        const QString connection = u"credentials-test"_s;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
            db.setDatabaseName(m_server.dataDir() + u"/devserver.sqlite"_s);
            if (db.open()) {
                for (const QString &table : db.tables()) {
                    QSqlQuery query(db);
                    query.exec(u"SELECT * FROM \"%1\""_s.arg(table));
                    while (query.next()) {
                        for (int i = 0; i < query.record().count(); ++i)
                            texts.append(query.value(i).toString());
                    }
                }
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(connection);
        return texts;
    }

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }

    // A changed password signs out every other device of the account, as a
    // recovery does; the device that changed it stays signed in.
    void passwordChangeSignsOtherDevicesOut()
    {
        SignedApiClient laptop(m_server.baseUrl()), desktop(m_server.baseUrl()), other(m_server.baseUrl());
        const QString phone = freshPhone();
        QVERIFY(!laptop.smsLogin(phone, u"laptop"_s).isEmpty());
        QCOMPARE(laptop.post(u"/api/user/change-password"_s,
                             {{u"old_password"_s, u""_s}, {u"password"_s, u"first-pass-1"_s},
                              {u"password_confirm"_s, u"first-pass-1"_s}})
                     .code(),
                 200);
        QVERIFY(!desktop.passwordLogin(phone, u"first-pass-1"_s, u"desktop"_s).isEmpty());
        QVERIFY(!other.passwordLogin(phone, u"first-pass-1"_s, u"tablet"_s).isEmpty());
        QCOMPARE(laptop.get(u"/api/user-device/list"_s, {}).data().value(u"list"_s).toArray().size(), 3);

        QCOMPARE(desktop.post(u"/api/user/change-password"_s,
                              {{u"old_password"_s, u"first-pass-1"_s}, {u"password"_s, u"second-pass-2"_s},
                               {u"password_confirm"_s, u"second-pass-2"_s}})
                     .code(),
                 200);
        QCOMPARE(laptop.get(u"/api/user-device/list"_s, {}).code(), 401);
        QCOMPARE(other.get(u"/api/user-device/list"_s, {}).code(), 401);
        const Reply devices = desktop.get(u"/api/user-device/list"_s, {});
        QCOMPARE(devices.code(), 200);
        const QJsonArray list = devices.data().value(u"list"_s).toArray();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().toObject().value(u"device_id"_s).toString(), u"desktop"_s);
    }

    // The code reaches the user (the test hook plays the phone) and logs in,
    // but the database holds neither the code nor anything it can be read from.
    void smsCodesAreNotStoredInTheClear()
    {
        SignedApiClient api(m_server.baseUrl());
        const QString phone = freshPhone();
        QCOMPARE(api.post(u"/api/sms/send-code"_s, {{u"phone"_s, phone}, {u"type"_s, u"1"_s}}).code(), 200);
        const QString code = api.smsCode(phone);
        QCOMPARE(code.size(), 6);
        for (const QString &text : storedTexts())
            QVERIFY2(text != code && !(text.contains(code) && text.contains(phone)),
                     qPrintable(u"stored: "_s + text));
        const Reply login = api.post(u"/api/login/login"_s, {{u"phone"_s, phone}, {u"type"_s, u"0"_s},
                                                             {u"verify_code"_s, code}, {u"device_id"_s, u"pc"_s},
                                                             {u"device_name"_s, u"Windows 11"_s}});
        QCOMPARE(login.code(), 200);
        QCOMPARE(api.smsCode(phone), QString()); // used up
    }

    void avatarUrlSchemes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("code");
        QTest::newRow("http") << u"http://faces.example.com/a.png"_s << 200;
        QTest::newRow("https") << u"https://faces.example.com/a.png"_s << 200;
        QTest::newRow("file") << u"file:///etc/passwd"_s << 400;
        QTest::newRow("smb") << u"smb://fileserver/share/a.png"_s << 400;
        QTest::newRow("UNC path") << u"\\\\fileserver\\share\\a.png"_s << 400;
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << 400;
        QTest::newRow("scheme-relative") << u"//faces.example.com/a.png"_s << 400;
        QTest::newRow("http without host") << u"http:///a.png"_s << 400;
    }

    void avatarUrlSchemes()
    {
        QFETCH(QString, url);
        QFETCH(int, code);
        SignedApiClient api(m_server.baseUrl());
        const QJsonObject info = api.smsLogin(freshPhone());
        QCOMPARE(api.post(u"/api/user/save"_s, {{u"avatar"_s, url}}).code(), code);
        const QJsonObject saved = api.get(u"/api/user/user-info"_s, {{u"uid"_s, info.value(u"id"_s).toString()}})
                                      .data()
                                      .value(u"user_info"_s)
                                      .toObject();
        QCOMPARE(saved.value(u"avatar"_s).toString(), code == 200 ? url : info.value(u"avatar"_s).toString());
    }
};

QTEST_GUILESS_MAIN(BackendCredentialsTest)
#include "test_backend_credentials.moc"
