#pragma once

#include <clocale>
#include <cstring>

namespace zorv::test {

// Switches LC_NUMERIC to a locale whose decimal separator is a comma for the
// object's life, then back to "C". scripts/setup generates de_DE.UTF-8; a test
// that finds none must skip, not pass unchecked.
class CommaLocale {
public:
    CommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
            if (std::setlocale(LC_NUMERIC, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                active_ = true;
                return;
            }
        }
        std::setlocale(LC_NUMERIC, "C");
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active() const { return active_; }

private:
    bool active_ = false;
};

} // namespace zorv::test

// Skips the running test when no comma locale is installed.
#define ZORV_REQUIRE_COMMA_LOCALE(locale)                                                                    \
    if (!(locale).active())                                                                                   \
    GTEST_SKIP() << "no locale with a decimal comma is installed (scripts/setup generates de_DE.UTF-8)"
