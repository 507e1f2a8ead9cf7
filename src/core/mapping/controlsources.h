// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The console controls that can trigger keystrokes, numbered 1..39 as the console link reports
// them: 1..24 the control module's switches, 25 the encoder push switch, 26/27 the encoder's
// steps up and down, 28..39 the fader-start, ON and CUE contacts of USB channels 1..4. Sources
// 1..27 have a mapping database entry at index n - 1; the USB channel controls have none.
// Every text that names a source comes from here.
namespace ControlSources {

// The control module's switches, 1..24; the console's switch LEDs carry the same numbers.
constexpr int kSwitchCount = 24;
constexpr int kSourceCount = 39;
constexpr int kEntryCount = 27;
constexpr int kEncoderSwitch = 25;
constexpr int kEncoderIncrement = 26;
constexpr int kEncoderDecrement = 27;
constexpr int kFirstUsbSource = 28;
constexpr int kUsbChannelCount = 4;
constexpr int kContactsPerChannel = 3;

enum class UsbControl
{
    FaderStart = 0,
    On = 1,
    Cue = 2
};

// True for 1..39.
bool isValid(int source);
// n - 1 for a valid source (the `databaseindex` used throughout), -1 otherwise.
int databaseIndex(int source);
// The source at database index `databaseindex` (0..38), 0 otherwise.
int sourceForIndex(int databaseindex);
// True for the sources that have a mapping database entry (1..27).
bool hasEntry(int source);
// True for the database indexes of those entries (0..26).
bool isEntryIndex(int databaseindex);
// "Switch 1".."Switch 24", "Encoder Switch", "Encoder Increment", "Encoder Decrement"; the empty
// text for sources without an entry.
QString entryName(int source);
// "Switch 5 (P)", "Encoder switch (P)", "Encoder increment", "USB2 ON (P)", ...; empty when invalid.
QString pressedCaption(int source);
// "Switch 5 (R)", "USB1 CUE (R)", ...; empty for the encoder steps, which have no release, and
// for invalid sources.
QString releasedCaption(int source);
// True for the encoder's steps (26, 27): single events, which have no release.
bool isEncoderStep(int source);
// False for the encoder steps and for invalid sources.
bool hasReleasedAction(int source);
// Source number of a USB channel's control: 28 + 3 * (channel - 1) + control; 0 for a channel
// outside 1..4.
int usbSource(int channel, UsbControl control);
// True for the control module's switches, 1..24.
bool isSwitch(int source);
// True for the USB channel contacts, 28..39.
bool isUsbSource(int source);
// The channel (1..4) of a USB channel contact; 0 for any other source.
int usbChannel(int source);
// The kind of a USB channel contact; only meaningful where isUsbSource(source).
UsbControl usbControl(int source);

} // namespace ControlSources
