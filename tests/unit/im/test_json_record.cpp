// The generic reader and writer behind every record's field list, on a record
// that holds each kind of member once.

#include "im/records/json_record.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace zelko;
using namespace Qt::Literals::StringLiterals;

namespace {

enum class Shade { None = 0, Light = 1, Dark = 2 };

struct Leaf
{
    QString name;
    qint64 big = 0;

    static constexpr auto jsonFields()
    {
        using R = Leaf;
        return std::tuple{jsonField("name", &R::name), jsonField("big", &R::big)};
    }
    bool operator==(const Leaf &) const = default;
};

struct Sample
{
    QString text = u"preset"_s;
    int count = 7;
    int code = 0; // reads as -1 when missing or mistyped
    qint64 big = 0;
    double ratio = 0.5;
    bool flag = true;
    Shade shade = Shade::Light;
    QStringList tags;
    QMap<QString, QString> attrs;
    Leaf leaf;
    QList<Leaf> leaves;
    std::optional<Leaf> extra;
    QJsonValue raw;

    static constexpr auto jsonFields()
    {
        using R = Sample;
        return std::tuple{
            jsonField("text", &R::text),
            jsonField("count", &R::count),
            jsonField("code", &R::code).orElse(-1),
            jsonField("big", &R::big),
            jsonField("ratio", &R::ratio),
            jsonField("flag", &R::flag),
            jsonField("shade", &R::shade),
            jsonField("tags", &R::tags),
            jsonField("attrs", &R::attrs),
            jsonField("leaf", &R::leaf),
            jsonField("leaves", &R::leaves),
            jsonField("extra", &R::extra),
            jsonField("raw", &R::raw),
        };
    }
    bool operator==(const Sample &) const = default;
};

// The record as compact JSON text, for readable comparisons.
QByteArray text(const Sample &s)
{
    return QJsonDocument(jsonrecord::write(s)).toJson(QJsonDocument::Compact);
}

Sample read(const QByteArray &json)
{
    return jsonrecord::read<Sample>(QJsonDocument::fromJson(json).object());
}

// What a record without any field reads as.
Sample missing()
{
    Sample s;
    s.code = -1;
    s.raw = QJsonValue(QJsonValue::Undefined); // a raw value keeps what the key holds
    return s;
}

constexpr qint64 kBeyondDouble = (qint64(1) << 53) + 1; // not exact in a double

} // namespace

Q_DECLARE_METATYPE(Sample)

class TestJsonRecord : public QObject
{
    Q_OBJECT

private slots:
    // Written, turned into text and read back, a record comes back equal:
    // 64-bit values keep every bit, nested records and lists keep their order.
    void roundTrip_data()
    {
        QTest::addColumn<Sample>("record");
        QTest::newRow("defaults") << Sample{};

        Sample full;
        full.text = u"引号 \" 和 \\ 换行\n"_s;
        full.count = std::numeric_limits<int>::min();
        full.code = 10031;
        full.big = kBeyondDouble;
        full.ratio = -116.25;
        full.flag = false;
        full.shade = Shade::Dark;
        full.tags = {u"a"_s, u""_s, u"a"_s};
        full.attrs = {{u"k"_s, u"v"_s}, {u""_s, u""_s}};
        full.leaf = Leaf{u"leaf"_s, std::numeric_limits<qint64>::max()};
        full.leaves = {Leaf{u"1"_s, std::numeric_limits<qint64>::min()}, Leaf{}, Leaf{u"3"_s, -kBeyondDouble}};
        full.extra = Leaf{};
        full.raw = QJsonArray{1, u"x"_s, QJsonObject{{u"y"_s, true}}};
        QTest::newRow("every field set") << full;

        Sample nullRaw;
        nullRaw.raw = QJsonValue(QJsonValue::Null);
        QTest::newRow("raw null stays null") << nullRaw;
    }

    void roundTrip()
    {
        QFETCH(Sample, record);
        const Sample back = read(text(record));
        QCOMPARE(text(back), text(record));
        QVERIFY(back == record);
    }

    // Absent optional records and undefined raw values write no key.
    void absentValuesWriteNoKey()
    {
        const QJsonObject json = jsonrecord::write(missing());
        QVERIFY(!json.contains("extra"_L1));
        QVERIFY(!json.contains("raw"_L1));
        QVERIFY(json.value("leaf"_L1).isObject());
        QVERIFY(json.value("leaves"_L1).isArray());
    }

    // Missing or mistyped fields read as the member's default, or as the
    // entry's own fallback; lists keep only the entries of the right kind.
    void readsTolerantly_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<Sample>("expected");

        QTest::newRow("empty") << QByteArray("{}") << missing();
        QTest::newRow("not even an object") << QByteArray("[1,2]") << missing();
        QTest::newRow("every field mistyped")
            << QByteArray(R"({"text":1,"count":"2","code":true,"big":"9","ratio":"x","flag":0,"shade":"Dark",)"
                          R"("tags":"a","attrs":["a"],"leaf":7,"leaves":{"name":"x"},"extra":[]})")
            << missing();
        QTest::newRow("nulls") << QByteArray(R"({"text":null,"count":null,"code":null,"leaf":null,"extra":null})")
                               << missing();

        Sample numbers = missing();
        numbers.big = 1'000'000'000'000;
        numbers.code = 0;
        QTest::newRow("numbers that do not fit")
            << QByteArray(R"({"count":2147483648,"code":0,"big":1e12,"shade":1.5})") << numbers;
        QTest::newRow("fractions and huge numbers")
            << QByteArray(R"({"count":1.5,"code":-1e300,"big":1e19})") << missing();

        Sample entries = missing();
        entries.tags = {u"b"_s};
        entries.attrs = {{u"k"_s, u"v"_s}};
        entries.leaves = {Leaf{}, Leaf{u"n"_s, kBeyondDouble}};
        entries.shade = Shade::Dark;
        QTest::newRow("lists and maps keep the right entries")
            << QByteArray(R"({"tags":[1,"b",null,{}],"attrs":{"k":"v","n":3,"o":{}},"shade":2,)"
                          R"("leaves":[1,"x",{},null,{"name":"n","big":9007199254740993,"x":1}]})")
            << entries;

        Sample nested = missing();
        nested.leaf.big = 5;
        nested.extra = Leaf{u"e"_s, 0};
        nested.raw = u"anything"_s;
        QTest::newRow("nested records")
            << QByteArray(R"({"leaf":{"name":3,"big":5},"extra":{"name":"e","big":"1"},"raw":"anything"})")
            << nested;
    }

    void readsTolerantly()
    {
        QFETCH(QByteArray, json);
        QFETCH(Sample, expected);
        const Sample actual = read(json);
        QCOMPARE(text(actual), text(expected));
        QVERIFY(actual == expected);
    }
};

QTEST_GUILESS_MAIN(TestJsonRecord)
#include "test_json_record.moc"
