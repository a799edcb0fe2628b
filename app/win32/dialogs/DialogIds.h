// Resource ids of the two dialog templates and of their controls. Shared by
// resources/Dialogs.rc and the C++ code, so plain #defines only.
#pragma once

#define IDD_ABOUT 104
#define IDD_SETTINGS 105

// The sample settings file as shipped (RCDATA), which "編集..." offers to
// write when the program has no settings file.
#define IDR_SAMPLE_SETTINGS 110

// Settings dialog.
#define IDC_LOG_BUTTON 1001
#define IDC_CAPTION1 1008
#define IDC_CAPTION2 1009
#define IDC_CAPTION3 1010
#define IDC_KEY_DEFINE_LIST 1011
#define IDC_KEYBORD_TRACE 1012
#define IDC_PRAVIKON_SUPPORT 1013
#define IDC_LOG_NAME 1014
#define IDC_KEYSTROKE_MONITOR 1015
#define IDC_PREFIX1 1016
#define IDC_PREFIX2 1017
#define IDC_PREFIX3 1018
#define IDC_EDIT_SETTINGS 1019
#define IDC_MODE_MONITOR 1020
#define IDC_IME_MONITOR 1021

// About dialog.
#define IDC_SUPPORT_PAGE 1001
#define IDC_ABOUT_BUILD 1002

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
