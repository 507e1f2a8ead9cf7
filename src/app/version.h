#pragma once

// The application's identity, shown in the main window's subtitle and the About dialog and used
// as the application name under which the per-user settings are stored.
inline const char kKeyweaveApplicationName[] = "Novalt Keyweave";
inline const char kKeyweaveVersion[] = "1.4";
