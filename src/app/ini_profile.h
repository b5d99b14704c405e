#pragma once
// The profile as an INI file in the user's configuration folder.
#include <QSettings>
#include <QString>

#include "stage/profile.h"

namespace kvt {

class IniProfile : public Profile {
public:
    // The default file: <configuration folder>/StageCtrl/StageCtrl.ini
    static QString defaultPath();
    explicit IniProfile(const QString& path = defaultPath());

    int readInt(const std::string& section, const std::string& key, int def) override;
    std::string readText(const std::string& section, const std::string& key,
                         const std::string& def) override;
    void writeText(const std::string& section, const std::string& key,
                   const std::string& value) override;
    void sync() { settings_.sync(); }

private:
    QSettings settings_;
};

}  // namespace kvt
