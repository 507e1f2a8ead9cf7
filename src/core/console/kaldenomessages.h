// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaType>

// Console messages as they travel over USB: every field is one unsigned byte, laid out in
// order without gaps, so a received report can be read through these records in place and a
// record can be sent byte for byte. Byte 0 is the number of meaningful bytes, byte 1 the code.

// LED numbers 1 to 24 are the switch LEDs; this one addresses all of them at once.
constexpr unsigned char kAllLeds = 255;

// One LED set to a colour code (0 off, 1 to 3 as the console shows them).
struct led_st
{
    unsigned char length = 4;
    unsigned char code = 0x02;
    unsigned char lednr = 0;
    unsigned char color = 0;
};

// One LED blinking between two colour codes; blink_speed is the console's own code.
struct led_blink_st
{
    unsigned char length = 6;
    unsigned char code = 0x03;
    unsigned char lednr = 0;
    unsigned char color_on = 0;
    unsigned char color_off = 0;
    unsigned char blink_speed = 0;
};

// All 24 switch LEDs in one message: 2-bit colour codes, four per byte, switch 1 in bits 0-1 of
// colors[0], switch 4 in bits 6-7 of colors[0], switch 5 in bits 0-1 of colors[1] and so on.
struct led_all_st
{
    unsigned char length = 8;
    unsigned char code = 0x04;
    unsigned char colors[6] = {};
};

// The console's answer to the firmware version request.
struct firmware_version_response_st
{
    unsigned char length = 8;
    unsigned char code = 0x81;
    unsigned char major = 0;
    unsigned char minor = 0;
    unsigned char unused[4] = {};
};

static_assert(sizeof(led_st) == 4 && alignof(led_st) == 1, "led_st must match the console's 4 bytes");
static_assert(sizeof(led_blink_st) == 6 && alignof(led_blink_st) == 1, "led_blink_st must match the console's 6 bytes");
static_assert(sizeof(led_all_st) == 8 && alignof(led_all_st) == 1, "led_all_st must match the console's 8 bytes");
static_assert(sizeof(firmware_version_response_st) == 8 && alignof(firmware_version_response_st) == 1,
              "firmware_version_response_st must match the console's 8 bytes");

Q_DECLARE_METATYPE(led_st)
Q_DECLARE_METATYPE(led_blink_st)
Q_DECLARE_METATYPE(led_all_st)
Q_DECLARE_METATYPE(led_st*)
Q_DECLARE_METATYPE(led_blink_st*)
Q_DECLARE_METATYPE(firmware_version_response_st*)
