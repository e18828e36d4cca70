/*
 * Works out the application's version number from an environment variable or a YAML manifest near
 * the working directory. parseAppVersion() tries the variable first, then goes through
 * manifestCandidates() in order, reading each file with readManifestVersion() and converting its
 * text with parseVersionText(). A variable that does not parse ends the search with the default,
 * while a manifest that does not parse is merely skipped.
 */
#include "platform/version_parser.h"

#include "common/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <limits>
#include <yaml-cpp/yaml.h>

namespace zelko {

namespace {

// A decimal integer of digits only.
std::optional<qint64> parsePart(const QString &part)
{
    // Nine digits are at most 999999999, so the conversion below cannot overflow, nor can the
    // weighted sum in parseVersionText().
    if (part.isEmpty() || part.size() > 9)
        return std::nullopt;
    // The plain ASCII range also rules out signs, spaces and the digits of other scripts, which
    // QChar::isDigit() would accept.
    for (const QChar c : part)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return part.toLongLong();
}

// The text under "version" of one manifest, or nothing when the file is
// missing, unreadable, not YAML or holds no scalar "version".
std::optional<QString> readManifestVersion(const QString &path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcPlatform).noquote() << "Cannot read" << path << ":" << file.errorString();
        return std::nullopt;
    }
    // yaml-cpp reports malformed input by throwing. Catching it here lets the search go on to the
    // next manifest; in the outer handler of parseAppVersion() it would end with the default.
    try {
        const YAML::Node root = YAML::Load(file.readAll().toStdString());
        if (!root.IsMap())
            return std::nullopt;
        const YAML::Node version = root["version"];
        // The order matters: a missing key gives an invalid node, and asking that for its type
        // would throw.
        if (!version || !version.IsScalar())
            return std::nullopt;
        return QString::fromStdString(version.as<std::string>());
    } catch (const std::exception &e) {
        qCDebug(lcPlatform).noquote() << "Cannot parse" << path << ":" << e.what();
        return std::nullopt;
    }
}

} // namespace

std::optional<int> VersionParser::parseVersionText(const QString &text, QString *error)
{
    // Everything from the first "+" on is dropped. A suffix such as "-beta" is not: "1.2.3-beta"
    // fails because its third part is not all digits.
    const QString core = text.section(QLatin1Char('+'), 0, 0);
    const QStringList parts = core.split(QLatin1Char('.'));
    // Empty parts are kept by split(), so "1..3" passes this count and is then rejected by
    // parsePart().
    if (parts.size() != 3) {
        if (error)
            *error = QStringLiteral("Invalid version format: ") + text;
        return std::nullopt;
    }
    qint64 numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::optional<qint64> value = parsePart(parts[i]);
        if (!value) {
            if (error)
                *error = QStringLiteral("Invalid version number: ") + parts[i];
            return std::nullopt;
        }
        numbers[i] = *value;
    }
    const qint64 number = numbers[0] * 10000 + numbers[1] * 100 + numbers[2];
    // The sum is computed in 64 bits so that this check sees the true value. The largest text
    // accepted at the top of the range is "214748.36.47", which gives 2147483647; "214748.36.48"
    // is refused.
    if (number > std::numeric_limits<int>::max()) {
        if (error)
            *error = QStringLiteral("Version number out of range: ") + text;
        return std::nullopt;
    }
    qCInfo(lcPlatform).noquote() << QStringLiteral("Version parsed: %1 -> %2").arg(text).arg(number);
    return int(number);
}

QStringList VersionParser::manifestCandidates(const QString &projectDir)
{
    const QString cwd = QDir::currentPath();
    QStringList paths = {
        cwd + QLatin1Char('/') + kManifestName,
        cwd + QStringLiteral("/../") + kManifestName,
        cwd + QStringLiteral("/../../") + kManifestName,
    };
    // An empty setting is left out, since QDir would take it as the current directory, which is
    // searched already.
    if (!projectDir.isEmpty())
        paths << QDir(projectDir).filePath(kManifestName);
    paths << cwd + QStringLiteral("/lib/../../") + kManifestName;
    return paths;
}

int VersionParser::parseAppVersion(const QString &projectDir)
{
    try {
        const QString fromEnvironment = qEnvironmentVariable(kEnvironmentVariable);
        // Unset and empty look the same here, and both lead on to the manifests.
        if (!fromEnvironment.isEmpty()) {
            QString error;
            if (const std::optional<int> number = parseVersionText(fromEnvironment, &error))
                return *number;
            qCWarning(lcPlatform).noquote() << QStringLiteral("Error parsing version: ") + error;
            return kDefaultVersion;
        }
        for (const QString &path : manifestCandidates(projectDir)) {
            const std::optional<QString> text = readManifestVersion(path);
            if (!text)
                continue;
            QString error;
            // The first manifest that parses wins, so a file in the working directory hides those
            // further up.
            if (const std::optional<int> number = parseVersionText(*text, &error))
                return *number;
            qCDebug(lcPlatform).noquote() << "Skipping" << path << ":" << error;
        }
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("%1 not found; using the default version %2").arg(kManifestName).arg(kDefaultVersion);
        return kDefaultVersion;
    } catch (const std::exception &e) {
        qCWarning(lcPlatform).noquote() << QStringLiteral("Error parsing version: ") + QString::fromLocal8Bit(e.what());
        return kDefaultVersion;
    }
}

} // namespace zelko
