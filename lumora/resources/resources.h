// The program's resources as data: the main and busy menus, the accelerator table, the dialogs, the icon and
// the help cursor, registered under the names by which the code loads them.
#pragma once

#include "windows.h"

extern const MenuItemTemplate kMainMenu[];
extern const int kMainMenuCount;
extern const MenuItemTemplate kBusyMenu[];
extern const int kBusyMenuCount;
extern const ACCEL kAccelerators[];
extern const int kAcceleratorCount;
// DLGOPENBOX, DLGCLIPBOX, RESIZEDLG, SSOPTIONS, GAMMAADJUST, PRTDLG and the about box 100.
extern const DialogTemplate kOpenBoxDialog;
extern const DialogTemplate kClipBoxDialog;
extern const DialogTemplate kResizeDialog;
extern const DialogTemplate kOptionsDialog;
extern const DialogTemplate kAdjustDialog;
extern const DialogTemplate kPrintDialog;
extern const DialogTemplate kAboutDialog;

// Registers every resource once per process; later calls do nothing.
void RegisterLumoraResources();
