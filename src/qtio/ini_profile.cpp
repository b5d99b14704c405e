/*
 * Stores profile values under "section/key" names, either in a QSettings INI file or in a hash
 * that lasts as long as the object. The constructor decides which, once, by checking the path;
 * reads and writes then pick the same store by whether settings_ is set, so a written value is the
 * one read back. sync() brings the file up to date and turns a failure into a message.
 */
#include "qtio/ini_profile.h"

#include <QStandardPaths>

#include "panel/panel.h"
#include "stage/profile_file.h"

namespace kvt {

QString IniProfile::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/StageCtrl/StageCtrl.ini";
}

IniProfile::IniProfile(const QString& path)
    : path_(path), problem_(profileFileProblem(path.toStdString()))
{
    if (!problem_) settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

static QString keyOf(const std::string& section, const std::string& key)
{
    return QString::fromStdString(section + "/" + key);
}

QVariant IniProfile::value(const QString& key) const
{
    return settings_ ? settings_->value(key) : unsaved_.value(key);
}

int IniProfile::readInt(const std::string& section, const std::string& key, int def)
{
    const QVariant v = value(keyOf(section, key));
    // An absent key and a text that parseInt rejects both end in def, so callers cannot tell them
    // apart.
    if (!v.isValid()) return def;
    std::int64_t n = 0;
    return parseInt(v.toString().toStdString(), n) ? static_cast<int>(n) : def;
}

std::string IniProfile::readText(const std::string& section, const std::string& key,
                                 const std::string& def)
{
    const QVariant v = value(keyOf(section, key));
    return v.isValid() ? v.toString().toStdString() : def;
}

void IniProfile::writeText(const std::string& section, const std::string& key,
                           const std::string& value)
{
    if (settings_)
        settings_->setValue(keyOf(section, key), QString::fromStdString(value));
    else
        unsaved_.insert(keyOf(section, key), QString::fromStdString(value));
}

std::optional<std::string> IniProfile::sync()
{
    if (!settings_) return std::nullopt;  // said at start-up
    settings_->sync();
    if (settings_->status() == QSettings::NoError) return std::nullopt;
    return profileWriteFailed(path_.toStdString());
}

}  // namespace kvt
