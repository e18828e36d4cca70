#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zelko {

// The App-Version number sent with every backend request: major * 10000 +
// minor * 100 + patch of a version text such as "1.2.3+45" (-> 10203).
// Read each time (no cache): from ZELKO_APP_VERSION, else from the manifest
// zelko.yaml (top-level key "version").
class VersionParser
{
public:
    static constexpr int kDefaultVersion = 10000;
    static inline const char kEnvironmentVariable[] = "ZELKO_APP_VERSION";
    static inline const QString kManifestName = QStringLiteral("zelko.yaml");

    // The number from the environment variable when it is set and not empty
    // (a text that does not parse gives the default); otherwise from the first
    // manifest candidate that yields one; otherwise the default. `projectDir`
    // is the "project_dir" setting. Never throws.
    static int parseAppVersion(const QString &projectDir = {});

    // The manifest paths in search order: working directory, one and two
    // folders up, `projectDir` (when set), two folders up from "lib" in the
    // working directory.
    static QStringList manifestCandidates(const QString &projectDir = {});

    // The number of one version text, or nothing with the reason in `error`.
    static std::optional<int> parseVersionText(const QString &text, QString *error = nullptr);
};

} // namespace zelko
