/*
 * Keeps one interface language for the whole process and routes the text table through a Qt
 * translator when it is English. useLanguage() switches both, and ui() then reads through that
 * table. Remembering a language only stores its short name in the profile; it takes effect when
 * passed to useLanguage().
 */
#include "qtio/language.h"

#include <QTranslator>

#include "base/texts.h"

namespace kvt {

namespace {

Language& current()
{
    static Language l = Language::Chinese;
    return l;
}

QTranslator& english()
{
    static QTranslator t;
    return t;
}

const char* const kSection = "Panel";
const char* const kKey = "Language";

}  // namespace

std::optional<Language> languageFromName(const std::string& name)
{
    if (name == "zh") return Language::Chinese;
    if (name == "en") return Language::English;
    return std::nullopt;
}

const char* languageName(Language l)
{
    return l == Language::English ? "en" : "zh";
}

void useLanguage(Language l)
{
    current() = l;
    // The catalogue is loaded on the first switch to English and reused afterwards. If loading
    // fails, control falls through to the empty translator below, and the next switch to English
    // tries again.
    if (l == Language::English && (!english().isEmpty() ||
                                   english().load(QStringLiteral(":/i18n/stagectrl_en.qm")))) {
        setTranslator([](const char* source) {
            const QString t = english().translate("kvt", source);
            // A text without a translation (units, names) stays as it is.
            return t.isEmpty() ? std::string(source) : t.toStdString();
        });
        return;
    }
    setTranslator({});
}

Language currentLanguage()
{
    return current();
}

Language rememberedLanguage(Profile& profile)
{
    return languageFromName(profile.readText(kSection, kKey, "zh")).value_or(Language::Chinese);
}

void rememberLanguage(Profile& profile, Language l)
{
    profile.writeText(kSection, kKey, languageName(l));
}

QString ui(const char* source)
{
    return QString::fromStdString(tr(source));
}

}  // namespace kvt
