// Resource ids of Vorbix.exe, shared by the .rc files and the C++ sources.
// Plain #defines only: windres reads this file too.
#pragma once

// The tray popup: its first submenu is shown by the right button.
#define IDR_TRAY_MENU 103

// Dialogs, defined in Dialogs.rc.
#define IDD_ABOUT 104
#define IDD_SETTINGS 105

// Tray pictures by hook state.
#define IDI_NOTHING_HOOKED 143
#define IDI_OTHER_HOOKED 144
#define IDI_TARGET_HOOKED 145

// Commands of the tray popup; the string table describes each under its id.
#define IDM_SETTINGS 40001
#define IDM_ABOUT 40002
#define IDM_EXIT 40004
