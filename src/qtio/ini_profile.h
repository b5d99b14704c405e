#pragma once
// The profile as an INI file in the user's configuration folder.
#include <QHash>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <string>

#include "stage/profile.h"

namespace kvt {

class IniProfile : public Profile {
public:
    // The default file: <configuration folder>/StageCtrl/StageCtrl.ini
    static QString defaultPath();
    // A file that is not a plain file, or far too large for a profile, is
    // neither read nor written: the values then live for this run only.
    explicit IniProfile(const QString& path = defaultPath());

    int readInt(const std::string& section, const std::string& key, int def) override;
    std::string readText(const std::string& section, const std::string& key,
                         const std::string& def) override;
    void writeText(const std::string& section, const std::string& key,
                   const std::string& value) override;

    const QString& path() const { return path_; }
    // Why the file is not used; nothing when it is.
    const std::optional<std::string>& problem() const { return problem_; }
    // Writes the changes to the file; the operator's message when that failed.
    std::optional<std::string> sync();
    void flush() override
    {
        if (settings_) settings_->sync();
    }

private:
    QVariant value(const QString& key) const;

    QString path_;
    std::optional<std::string> problem_;
    std::unique_ptr<QSettings> settings_;  // null when the file is not used
    QHash<QString, QVariant> unsaved_;     // the values when it is not
};

}  // namespace kvt
