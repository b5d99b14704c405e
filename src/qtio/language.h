#pragma once
// The interface language: Chinese (the table's own texts) or English (their
// translation in translations/stagectrl_en.ts, built into the program).
#include <QString>
#include <optional>
#include <string>

#include "stage/profile.h"

namespace kvt {

enum class Language { Chinese, English };

// "zh" or "en"; nothing for any other name.
std::optional<Language> languageFromName(const std::string& name);
const char* languageName(Language l);

// Makes every text of the table and of the shell read in the language.
void useLanguage(Language l);
Language currentLanguage();

// The language the profile remembers (section Panel, key Language); Chinese
// when it holds none or a name it does not know.
Language rememberedLanguage(Profile& profile);
void rememberLanguage(Profile& profile, Language l);

// A Chinese source text of the shell in the current language.
QString ui(const char* source);

}  // namespace kvt
