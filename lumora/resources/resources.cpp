// Menus, accelerators, icon and cursor of the program.
#include "resources.h"

#include "command_ids.h"
#include "dialog_ids.h"

namespace {
// A separator has no command id and no text.
constexpr MenuItemTemplate kSeparator = {MF_SEPARATOR, 0, nullptr};
}

// Menu LUMORA, the class menu of the main window.
const MenuItemTemplate kMainMenu[] = {
    {MF_POPUP, 0, "&File"},
        {0, CMD_OPEN, "&Open..."},
        {0, CMD_SAVE, "&Save..."},
        {0, CMD_REOPEN, "&ReOpen"},
        {0, CMD_DELETE_CURRENT, "&Delete Current"},
        {0, CMD_SAVE_PROFILE, "&Save Profile"},
        {0, CMD_PRINTER_SETUP, "Printer Setup"},
        {0, CMD_PRINT, "&Print"},
        kSeparator,
        {MF_END, CMD_EXIT, "E&xit"},
    {MF_POPUP, 0, "&Edit"},
        {0, CMD_RESIZE_X2, "Resize x &2"},
        {0, CMD_RESIZE_X3, "Resize x &3"},
        {0, CMD_RESIZE_VGA, "Resize to &VGA"},
        {0, CMD_RESIZE_800, "Resize to 800x600"},
        {0, CMD_RESIZE_1024, "Resize to 1024x768"},
        {0, CMD_RESIZE_HALF, "Resize x 1/2"},
        {0, CMD_RESIZE_THIRD, "Resize x 1/3"},
        kSeparator,
        {0, CMD_VGA_DITHER, "VGA 16 &Dither"},
        {0, CMD_MONO_DITHER, "&Monochrome Dither"},
        {0, CMD_MIRROR, "Mirror"},
        {0, CMD_FLIP, "Flip"},
        {0, CMD_ROTATE, "Rotate"},
        {MF_POPUP, 0, "&Palette"},
            {0, CMD_GRAYS_256, "&256 Grays"},
            {0, CMD_GRAYS_64, "&64 Grays"},
            {0, CMD_GRAYS_16, "&16 Grays"},
            {0, CMD_GRAYS_8, "&8 Grays"},
            {0, CMD_GRAYS_4, "&4 Grays"},
            kSeparator,
            {0, CMD_CONTRAST_UP, "&Contrast+\tF10"},
            {0, CMD_CONTRAST_DOWN, "Contrast-\tF9"},
            {0, CMD_BRIGHTNESS_UP, "&Brightness+\tF8"},
            {0, CMD_BRIGHTNESS_DOWN, "Brightness-\tF7"},
            {0, CMD_GAMMA_UP, "&Gamma+\tAlt F10"},
            {0, CMD_GAMMA_DOWN, "&Gamma-\tAlt F9"},
            kSeparator,
            {0, CMD_ACCEPT_PALETTE, "&Accept Palette\tF5"},
            {0, CMD_RESTORE_PALETTE, "&Restore Palette\tAlt u"},
            {MF_END, CMD_COLOR_DIALOG, "Color &Dialog...\tAlt g"},
        kSeparator,
        {0, CMD_PASTE, "Pa&ste"},
        {0, CMD_COPY, "Cop&y"},
        {0, CMD_TRIM, "&Trim"},
        {0, CMD_CLIP, "&Clip...\tF3"},
        {MF_END, CMD_RESIZE_DIALOG, "&ReSize...\tF4"},
    {MF_POPUP, 0, "&Options"},
        {0, CMD_FULL_SCREEN, "&Full Screen\tF2"},
        {0, CMD_RESIZE_TO_SCALE, "&Resize to Scale"},
        {0, CMD_CLEAN_BG, "&Clean Background"},
        {0, CMD_DECODE_TO_SCREEN, "&Decode to Screen"},
        {0, CMD_DIB_ONLY, "Memory DIBs Only"},
        {0, CMD_AUTO_MIN, "Auto Minimize"},
        {0, CMD_STRETCH_PRINT, "Full &Page Print"},
        {0, CMD_QUICK_DITHER, "&QuickDither\tAlt q"},
        {0, CMD_LTE_GRAY, "&LTE Gray Display"},
        {MF_END, CMD_OPTIONS, "Extended Options..."},
    // The backspace moves Help to the right end of the bar.
    {MF_POPUP | MF_END, 0, "\b&Help"},
        {0, CMD_HELP_INDEX, "&Index"},
        {0, CMD_HELP_KEYBOARD, "&Keyboard"},
        kSeparator,
        {MF_END, CMD_ABOUT, "&About Lumora ..."},
};
// The menu is one flat array. An MF_POPUP entry opens a submenu, and MF_END marks the last entry
// of the current level. In the Palette popup, the MF_END on "Color Dialog" closes the Palette
// popup. The MF_END on "ReSize" then closes Edit, and the MF_END on the Help popup closes the bar.
// The count covers popups, separators and commands alike. Text after a tab is only shown as the
// key's name. The keys themselves come from the accelerator table: "Contrast-\tF9" agrees with
// VK_F9 there mapping to CMD_CONTRAST_DOWN.
const int kMainMenuCount = int(sizeof kMainMenu / sizeof kMainMenu[0]);

// Menu BGMENU, shown while a long operation runs.
const MenuItemTemplate kBusyMenu[] = {
    {MF_POPUP | MF_END, 0, "Processing"},
        {MF_END | MF_GRAYED, CMD_BUSY, "Busy"},
};
// One popup holds one grayed item, and MF_END on each closes both levels. EnterBusy swaps this
// menu in for the window's own menu, and LeaveBusy puts the saved one back.
const int kBusyMenuCount = int(sizeof kBusyMenu / sizeof kBusyMenu[0]);

// Accelerators LUMORA: function keys as virtual keys, letters as characters typed with Alt.
const ACCEL kAccelerators[] = {
    {FVIRTKEY, VK_F2, CMD_FULL_SCREEN},
    {FVIRTKEY | FALT, VK_F2, CMD_FULL_SCREEN_WINDOW},
    {FVIRTKEY | FSHIFT, VK_F2, CMD_FULL_SCREEN_STATIC},
    {FVIRTKEY, VK_F3, CMD_CLIP},
    {FVIRTKEY, VK_F4, CMD_RESIZE_DIALOG},
    {FVIRTKEY, VK_F5, CMD_ACCEPT_PALETTE},
    {FVIRTKEY | FALT, VK_F5, CMD_ACCEPT_GRAY},
    {FVIRTKEY, VK_F7, CMD_BRIGHTNESS_DOWN},
    {FVIRTKEY | FSHIFT, VK_F7, CMD_BRIGHTNESS_DOWN_MORE},
    {FVIRTKEY, VK_F8, CMD_BRIGHTNESS_UP},
    {FVIRTKEY | FSHIFT, VK_F8, CMD_BRIGHTNESS_UP_MORE},
    {FVIRTKEY, VK_F9, CMD_CONTRAST_DOWN},
    {FVIRTKEY | FSHIFT, VK_F9, CMD_CONTRAST_DOWN_MORE},
    {FVIRTKEY | FALT, VK_F9, CMD_GAMMA_DOWN},
    {FVIRTKEY, VK_F10, CMD_CONTRAST_UP},
    {FVIRTKEY | FSHIFT, VK_F10, CMD_CONTRAST_UP_MORE},
    {FVIRTKEY | FALT, VK_F10, CMD_GAMMA_UP},
    {FALT, 's', CMD_OPTIONS},
    {FALT, 'g', CMD_COLOR_DIALOG},
    {FALT, 'l', CMD_PASTE_PALETTE},
    {FALT, 'q', CMD_QUICK_DITHER},
    {FALT, 'm', CMD_DISPLAY_BITMAPS},
    {FALT, 'u', CMD_RESTORE_PALETTE},
    {FALT, 'r', CMD_REOPEN},
};
// There are 24 entries. FVIRTKEY entries match a key code, with FALT or FSHIFT required as given.
// The plain Alt entries match the typed character, so each lists the lower-case letter. Shift
// selects the larger step: F8 gives CMD_BRIGHTNESS_UP, which adds 8, while Shift+F8 gives
// CMD_BRIGHTNESS_UP_MORE, which adds 32.
const int kAcceleratorCount = int(sizeof kAccelerators / sizeof kAccelerators[0]);

namespace {

// SHOWICON: a framed landscape. Colours are numbered as the display driver orders them (4 dark blue,
// 9 red, B yellow, C blue, E cyan).
const IconTemplate kShowIcon = {{
    "................................",
    "................................",
    ".000000000000000000000000000000.",
    ".033333333333333333333333333330.",
    ".03BBBBBBBBBBBBBBBBBBBBBBBBBB30.",
    ".03B333333333333333333333333B30.",
    ".03B3CCCCCCCCCCCCCCCCCCCCCC3B30.",
    ".03B3CCCCCCCCCCCCCCCBCCCCCC3B30.",
    ".03B3CCCCCCCCCCCCCBBBBBCCCC3B30.",
    ".03B3CCCCCCCCCCCCCBBBBBCCCC3B30.",
    ".03B3CCCCCCCCCCCCBBBBBBBCCC3B30.",
    ".03B3CCCCCCCCCCCCCBBBBBCCCC3B30.",
    ".03B3CCCCCCCCCCCCCBBBBBCCCC3B30.",
    ".03B3CCCCCCCCCCCCCCCBCCCCCC3B30.",
    ".03B3CCCCCACCCCCCCCCC2CCCCC3B30.",
    ".03B3CCCAAAAACCCCCCC222CCCC3B30.",
    ".03B3CCAAAAAAACCCCC22222CCC3B30.",
    ".03B3CAAAAAAAAACCC2222222CC3B30.",
    ".03B3AAAAAAAAAAAEE2222222EE3B30.",
    ".03B3AAAAAAAAAAAA222222222E3B30.",
    ".03B3AAAAAAAAAAA222222222223B30.",
    ".03B3AAAAAAAAAA2222222222223B30.",
    ".03B322222222222222222222223B30.",
    ".03B322222222222222222222223B30.",
    ".03B322222222222222222222223B30.",
    ".03B322222222222222222222223B30.",
    ".03B333333333333333333333333B30.",
    ".03BBBBBBBBBBBBBBBBBBBBBBBBBB30.",
    ".033333333333333333333333333330.",
    ".000000000000000000000000000000.",
    "................................",
    "................................",
}};

// HELPCURSOR: the arrow with a question mark, hot spot at the arrow's tip.
const CursorTemplate kHelpCursor = {0, 0, {
    "#...............................",
    "##..............................",
    "#o#............######...........",
    "#oo#..........#oooooo#..........",
    "#ooo#........#oo####oo#.........",
    "#oooo#.......#oo#..#oo#.........",
    "#ooooo#.......##..#oo#..........",
    "#oooooo#.........#oo#...........",
    "#ooooooo#.......#oo#............",
    "#oooooooo#......#oo#............",
    "#ooooo#####......##.............",
    "#oo#oo#.........#oo#............",
    "#o#.#oo#........#oo#............",
    "##..#oo#.........##.............",
    "#....#oo#.......................",
    ".....#oo#.......................",
    "......##........................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
}};

}  // namespace

// This registers the tables defined above under the names the rest of the program loads them by.
void RegisterLumoraResources() {
    // The flag lives for the whole process. It is set before any registration, so a second call
    // returns at once, even a call made while registering.
    static bool registered = false;
    if (registered) return;
    registered = true;
    // The main menu and the accelerator table are registered under the program's name. The busy
    // menu gets a separate name so that EnterBusy can swap it in.
    RegisterMenuResource("Lumora", kMainMenu, kMainMenuCount);
    RegisterMenuResource("bgMenu", kBusyMenu, kBusyMenuCount);
    RegisterAcceleratorResource("lumora", kAccelerators, kAcceleratorCount);
    RegisterIconResource("SHOWICON", &kShowIcon);
    RegisterCursorResource("HelpCursor", &kHelpCursor);
    // The dialogs are registered under their template names. The open box is the one whose format
    // controls use ids 0xF000 plus a SaveFormatFlags bit.
    RegisterDialogResource("DLGOPENBOX", &kOpenBoxDialog);
    RegisterDialogResource("DLGCLIPBOX", &kClipBoxDialog);
    RegisterDialogResource("RESIZEDLG", &kResizeDialog);
    RegisterDialogResource("SSOPTIONS", &kOptionsDialog);
    RegisterDialogResource("GAMMAADJUST", &kAdjustDialog);
    RegisterDialogResource("PRTDLG", &kPrintDialog);
    // The about box is registered under the integer id 100 rather than a string. CMD_ABOUT finds
    // it with the same MAKEINTRESOURCE(IDD_ABOUT).
    RegisterDialogResource(MAKEINTRESOURCE(IDD_ABOUT), &kAboutDialog);
}
