#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <initializer_list>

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

// Skips the running test when no comma locale is installed. One statement
// however it is used: the switch keeps an `else` written after it with the
// `if` around it (as GoogleTest's own assertions do), and more text can still
// be streamed onto the skip message.
#define ZORV_REQUIRE_COMMA_LOCALE(locale)                                                                    \
    switch (0)                                                                                                \
    case 0:                                                                                                   \
    default:                                                                                                  \
        if ((locale).active()) {                                                                              \
        } else                                                                                                \
            GTEST_SKIP() << "no locale with a decimal comma is installed (scripts/setup generates de_DE.UTF-8)"
