#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace conjugation_test {

// A verb as a test name: ASCII letters only (reír → reir, bañarse → banarse).
inline std::string testName(std::u16string_view verb)
{
    std::string name;
    for (char16_t c : verb) {
        switch (c) {
        case u'á': name += 'a'; break;
        case u'é': name += 'e'; break;
        case u'í': name += 'i'; break;
        case u'ó': name += 'o'; break;
        case u'ú': case u'ü': name += 'u'; break;
        case u'ñ': name += 'n'; break;
        default: name += (c < 0x80 && std::isalnum(int(c))) ? char(c) : '_';
        }
    }
    return name;
}

} // namespace conjugation_test
