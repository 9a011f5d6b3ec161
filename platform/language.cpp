/*
 * Picks the language from the first setting that holds text: "hr_HR" in lcAll gives CROATIAN even
 * when lang is "en_US".
 */
#include <string_view>

#include "platform/host.h"

namespace host {

Language languageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* setting : {lcAll, lcMessages, lang}) {
        if (setting == nullptr || *setting == '\0') continue;
        return std::string_view(setting).starts_with("en") ? Language::ENGLISH : Language::CROATIAN;
    }
    return Language::CROATIAN;
}

}  // namespace host
