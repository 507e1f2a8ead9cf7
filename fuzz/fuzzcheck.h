// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

// What the fuzz targets share: the application object the program has too (it sets the locale,
// and with it the encoding of preset files), and a check that stops the run with a message when a
// property does not hold, so that libFuzzer keeps the input that broke it.
namespace FuzzCheck {

inline void startApplication(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
}

inline QByteArray bytesOf(const unsigned char* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

[[noreturn]] inline void fail(const char* property, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, property);
    std::abort();
}

} // namespace FuzzCheck

#define FUZZ_REQUIRE(condition)                                                                                        \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            FuzzCheck::fail(#condition, __FILE__, __LINE__);                                                           \
    } while (false)
