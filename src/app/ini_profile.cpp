/*
 * Keeps the profile in an INI file through QSettings. Reads and writes build their key with
 * keyOf(), so both reach the same entry, and values are written as text and parsed again on
 * reading.
 */
#include "app/ini_profile.h"

#include <QStandardPaths>

#include "panel/panel.h"

namespace kvt {

QString IniProfile::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/StageCtrl/StageCtrl.ini";
}

IniProfile::IniProfile(const QString& path) : settings_(path, QSettings::IniFormat) {}

// QSettings takes the part before the slash as the group, which becomes the [section] of the INI
// file.
static QString keyOf(const std::string& section, const std::string& key)
{
    return QString::fromStdString(section + "/" + key);
}

// A missing entry and one that parseInt() refuses both give def.
int IniProfile::readInt(const std::string& section, const std::string& key, int def)
{
    const QVariant v = settings_.value(keyOf(section, key));
    if (!v.isValid()) return def;
    std::int64_t n = 0;
    return parseInt(v.toString().toStdString(), n) ? static_cast<int>(n) : def;
}

std::string IniProfile::readText(const std::string& section, const std::string& key,
                                 const std::string& def)
{
    const QVariant v = settings_.value(keyOf(section, key));
    // An entry that is present but empty is returned as empty text, not as def.
    return v.isValid() ? v.toString().toStdString() : def;
}

void IniProfile::writeText(const std::string& section, const std::string& key,
                           const std::string& value)
{
    settings_.setValue(keyOf(section, key), QString::fromStdString(value));
}

}  // namespace kvt
