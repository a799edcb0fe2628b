// Resource ids of Vorbix.exe, shared by the .rc files and the C++ sources.
// Plain #defines only: windres reads this file too.
#pragma once

// The tray popup: its first submenu is shown by the right button.
#define IDR_TRAY_MENU 103

// Dialogs (104, 105): their ids are app/win32/DialogIds.h's, which
// Dialogs.rc includes.

// Tray pictures by hook state.
#define IDI_NOTHING_HOOKED 143
#define IDI_OTHER_HOOKED 144
#define IDI_TARGET_HOOKED 145

// Commands of the tray popup; the string table describes each under its id.
#define IDM_SETTINGS 40001
#define IDM_ABOUT 40002
// Checked while paused.
#define IDM_PAUSE 40003
#define IDM_EXIT 40004
// Checked while the Startup folder holds this build's shortcut to this program.
#define IDM_STARTUP 40005
