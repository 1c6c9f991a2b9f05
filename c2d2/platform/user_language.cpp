// The user's preferred languages, as each platform tells them: the locale environment or Windows' setting.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "c2d2.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifndef _WIN32
// The value of an environment variable, or "" when it is unset.
const char* Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Whether a locale name is the C or POSIX locale, with or without a character set ("C.UTF-8").
bool PlainLocale(const char* locale) {
    const char* const plains[] = {"C", "POSIX"};
    for (const char* plain : plains) {
        const size_t length = std::strlen(plain);
        if (std::strncmp(locale, plain, length) == 0 && (locale[length] == '\0' || locale[length] == '.'))
            return true;
    }
    return false;
}
#endif

}  // namespace

void C2D2_UserLanguages(char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return;
    buffer[0] = '\0';
#ifdef _WIN32
    // The interface language the user chose, as its ISO 639 code and country: "pt_BR", "en_US".
    const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    char language[16] = "", country[16] = "";
    if (GetLocaleInfoA(locale, LOCALE_SISO639LANGNAME, language, sizeof language) == 0) return;
    GetLocaleInfoA(locale, LOCALE_SISO3166CTRYNAME, country, sizeof country);
    std::snprintf(buffer, size_t(size), country[0] ? "%s_%s" : "%s", language, country);
#else
    // The locale of messages, as the C library takes it: LC_ALL over LC_MESSAGES over LANG.
    const char* locale = Variable("LC_ALL");
    if (locale[0] == '\0') locale = Variable("LC_MESSAGES");
    if (locale[0] == '\0') locale = Variable("LANG");
    if (locale[0] == '\0' || PlainLocale(locale)) return;
    // LANGUAGE, a list of languages by preference, counts only beside a real locale, as in gettext.
    const char* languages = Variable("LANGUAGE");
    std::snprintf(buffer, size_t(size), "%s", languages[0] ? languages : locale);
#endif
}
