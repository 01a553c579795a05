// The program's dialog templates, in dialog units.
#include "dialog_ids.h"
#include "dialogs/file_dialog_rules.h"
#include "resources.h"

namespace {

// The modal dialogs share this style. DS_SETFONT makes the font each template names ("Helv", 8)
// set the dialog units that every position and size below is measured in. The print dialog builds
// its own style instead, without DS_MODALFRAME and with WS_VISIBLE.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// Edit fields get a border and a tab stop. An item adds ES_AUTOHSCROLL where its text may run past
// the field's width.
constexpr DWORD kField = WS_BORDER | WS_TABSTOP | ES_LEFT;
constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
// Enter presses the default button. Every template gives this style to its OK button, except the
// print dialog, where Cancel takes it so that Enter stops printing.
constexpr DWORD kDefaultButton = WS_TABSTOP | BS_DEFPUSHBUTTON;
// Auto check boxes change their own check on a click. The two items built with plain BS_CHECKBOX
// instead ("Resize to Scale", "Win VGA Dither") change only when the dialog's code sets the check.
constexpr DWORD kAutoCheck = WS_TABSTOP | BS_AUTOCHECKBOX;
// BS_LEFTTEXT puts the label left of the button. The first radio button of a group carries
// WS_GROUP, and the group ends at the next item with WS_GROUP. In "Resize", No/VGA/B/W Dither form
// one group, which the WS_GROUP on OK closes.
constexpr DWORD kAutoRadio = WS_TABSTOP | BS_AUTORADIOBUTTON | BS_LEFTTEXT;
// Static items that the code never addresses share this id.
constexpr int kNoId = -1;

// The item count comes from the array's own type. Each DialogTemplate's count therefore follows
// its array when items are added or removed.
template <int N>
constexpr int countOf(const DialogItemTemplate (&)[N]) {
    return N;
}

// Origin fields sit in the left column and dimension fields in the right. Trim is a third button
// beside OK and Cancel.
const DialogItemTemplate kClipBoxItems[] = {
    {"STATIC", "Origin", kNoId, SS_LEFT, 10, 4, 50, 8},
    {"STATIC", "X:", kNoId, SS_LEFT, 10, 18, 12, 8},
    {"EDIT", "", IDC_CLIP_X, kField, 24, 16, 40, 12},
    {"STATIC", "Y:", kNoId, SS_LEFT, 10, 34, 12, 8},
    {"EDIT", "", IDC_CLIP_Y, kField | ES_AUTOHSCROLL, 24, 32, 40, 12},
    {"STATIC", "Dimension", kNoId, SS_LEFT, 84, 4, 50, 8},
    {"EDIT", "", IDC_CLIP_WIDTH, kField, 84, 16, 40, 12},
    {"EDIT", "", IDC_CLIP_HEIGHT, kField, 84, 32, 40, 12},
    {"BUTTON", "OK", IDOK, kDefaultButton, 10, 56, 40, 14},
    {"BUTTON", "Cancel", IDCANCEL, kButton, 57, 56, 40, 14},
    {"BUTTON", "Trim", IDC_CLIP_TRIM, kButton, 104, 56, 40, 14},
};

// The three edit fields line up at x 66, one row every 18 units (6, 24, 42).
const DialogItemTemplate kResizeItems[] = {
    {"STATIC", "Scale Factor", kNoId, SS_LEFT, 8, 8, 56, 8},
    {"EDIT", "", IDC_SCALE_FACTOR, kField, 66, 6, 40, 12},
    {"STATIC", "Width", kNoId, SS_LEFT, 8, 26, 56, 8},
    {"EDIT", "", IDC_RESIZE_WIDTH, kField, 66, 24, 40, 12},
    {"STATIC", "Height", kNoId, SS_LEFT, 8, 44, 56, 8},
    {"EDIT", "", IDC_RESIZE_HEIGHT, kField, 66, 42, 40, 12},
    {"BUTTON", "Resize to Scale", IDC_RESIZE_TO_SCALE, WS_TABSTOP | BS_CHECKBOX, 8, 62, 84, 12},
    {"BUTTON", "No Dither", IDC_NO_DITHER, kAutoRadio | WS_GROUP, 116, 8, 56, 12},
    {"BUTTON", "VGA Dither", IDC_VGA_DITHER, kAutoRadio, 116, 24, 56, 12},
    {"BUTTON", "B/W Dither", IDC_BW_DITHER, kAutoRadio, 116, 40, 56, 12},
    {"BUTTON", "OK", IDOK, kDefaultButton | WS_GROUP, 30, 86, 40, 14},
    {"BUTTON", "Cancel", IDCANCEL, kButton, 109, 86, 40, 14},
};

// These three check boxes use BS_LEFTTEXT, so their labels sit left of the boxes like the field
// label below them.
const DialogItemTemplate kOptionsItems[] = {
    {"BUTTON", "Label Attributes", IDC_LABEL_ATTRIBUTES, kAutoCheck | BS_LEFTTEXT, 8, 8, 90, 12},
    {"BUTTON", "List Open Loop", IDC_LIST_OPEN_LOOP, kAutoCheck | BS_LEFTTEXT, 8, 22, 90, 12},
    {"BUTTON", "Auto Resize", IDC_AUTO_RESIZE, kAutoCheck | BS_LEFTTEXT, 8, 36, 90, 12},
    {"STATIC", "Delay Seconds", kNoId, SS_LEFT, 8, 56, 60, 8},
    {"EDIT", "", IDC_DELAY_SECONDS, kField, 72, 54, 30, 12},
    {"BUTTON", "OK", IDOK, kDefaultButton, 16, 76, 40, 14},
    {"BUTTON", "Cancel", IDCANCEL, kButton, 96, 76, 40, 14},
};

// The black frame at 120,16, sized 102x80, reaches y 96 and encloses the five dither check boxes.
// The last one starts at y 78 and ends at 90, inside the frame.
const DialogItemTemplate kAdjustItems[] = {
    {"STATIC", "Gamma Adjust", kNoId, SS_LEFT, 8, 8, 56, 8},
    {"EDIT", "", IDC_GAMMA_ADJUST, kField, 66, 6, 40, 12},
    {"BUTTON", "Red", IDC_RED, kAutoCheck, 8, 24, 48, 12},
    {"BUTTON", "Green", IDC_GREEN, kAutoCheck, 8, 38, 48, 12},
    {"BUTTON", "Blue", IDC_BLUE, kAutoCheck, 8, 52, 48, 12},
    {"STATIC", "Screen Gamma", kNoId, SS_LEFT, 8, 72, 56, 8},
    {"EDIT", "", IDC_SCREEN_GAMMA, kField, 66, 70, 40, 12},
    {"BUTTON", "OK", IDOK, kDefaultButton, 12, 98, 40, 14},
    {"BUTTON", "Cancel", IDCANCEL, kButton, 66, 98, 40, 14},
    {"STATIC", "Dither Controls", kNoId, SS_LEFT, 124, 6, 90, 8},
    {"STATIC", "", IDC_DITHER_FRAME, SS_BLACKFRAME, 120, 16, 102, 80},
    {"BUTTON", "Comp. Dither", IDC_COMP_DITHER, kAutoCheck, 126, 22, 90, 12},
    {"BUTTON", "Shadow Dither", IDC_SHADOW_DITHER, kAutoCheck, 126, 36, 90, 12},
    {"BUTTON", "Special Palette", IDC_SPECIAL_PALETTE, kAutoCheck, 126, 50, 90, 12},
    {"BUTTON", "Alt. Palette", IDC_ALT_PALETTE, kAutoCheck, 126, 64, 90, 12},
    {"BUTTON", "Win VGA Dither", IDC_WIN_VGA_DITHER, WS_TABSTOP | BS_CHECKBOX, 126, 78, 90, 12},
};

// The SS_ICON static's text names the icon resource. Its 0x0 size lets the icon decide its own
// size.
const DialogItemTemplate kAboutItems[] = {
    {"STATIC", "SHOWICON", kNoId, SS_ICON, 6, 6, 0, 0},
    {"STATIC", "Windows Image Viewer/Enhancer", kNoId, SS_CENTER, 0, 10, 180, 8},
    {"STATIC", "Version 1.4", kNoId, SS_CENTER, 0, 22, 180, 8},
    {"BUTTON", "Ok", IDOK, kDefaultButton, 70, 54, 40, 14},
};

// The narrow part holds the name, the lists and the buttons; the format part lies right of and below
// the narrow corner (marker 108) and shows once the dialog is widened to the wide corner (marker 107).
const DialogItemTemplate kOpenBoxItems[] = {
    {"STATIC", "Filename:", kNoId, SS_LEFT, 6, 6, 36, 8},
    {"EDIT", "", IDC_FILE_NAME, kField | ES_AUTOHSCROLL, 44, 4, 144, 12},
    {"STATIC", "", IDC_DIR_NAME, SS_LEFT, 6, 20, 182, 8},
    {"LISTBOX", "", IDC_FILE_LIST, WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_SORT | LBS_EXTENDEDSEL,
     6, 32, 72, 68},
    {"LISTBOX", "", IDC_DIR_LIST, WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_SORT, 82, 32, 68, 68},
    {"BUTTON", "Ok", IDOK, kDefaultButton, 154, 32, 36, 14},
    {"BUTTON", "Cancel", IDCANCEL, kButton, 154, 50, 36, 14},
    {"BUTTON", "&Format>>", IDC_FORMAT_MORE, kButton, 154, 68, 36, 14},
    {"BUTTON", "1 bpp", FormatControlId(kFormat1Bit), kAutoRadio | WS_GROUP, 198, 6, 40, 10},
    {"BUTTON", "4 bpp", FormatControlId(kFormat4Bits), kAutoRadio, 198, 18, 40, 10},
    {"BUTTON", "8 bpp", FormatControlId(kFormat8Bits), kAutoRadio, 198, 30, 40, 10},
    {"BUTTON", "24 bpp", FormatControlId(kFormat24Bits), kAutoRadio, 198, 42, 40, 10},
    {"STATIC", "", kNoId, SS_BLACKFRAME, 198, 55, 40, 1},
    {"BUTTON", "RLE 4", FormatControlId(kFormatRle4), kAutoRadio | WS_GROUP, 198, 58, 40, 10},
    {"BUTTON", "RLE 8", FormatControlId(kFormatRle8), kAutoRadio, 198, 69, 40, 10},
    {"BUTTON", "BMP", FormatControlId(kFormatBmp), kAutoRadio, 198, 80, 40, 10},
    {"BUTTON", "PCX", FormatControlId(kFormatPcx), kAutoRadio, 198, 91, 40, 10},
    {"BUTTON", "GIF", FormatControlId(kFormatGif), kAutoRadio, 198, 102, 40, 10},
    {"BUTTON", "Interlace GIF", FormatControlId(kFormatInterlace), kAutoCheck | BS_LEFTTEXT | WS_GROUP, 150, 115,
     60, 10},
    {"STATIC", "", IDC_NARROW_CORNER, SS_LEFT, 185, 95, 9, 10},
    {"STATIC", "", IDC_WIDE_CORNER, SS_LEFT, 236, 126, 11, 10},
};

// Cancel is the only button and also the default.
const DialogItemTemplate kPrintItems[] = {
    {"STATIC", "Cancel Printing", kNoId, SS_CENTER, 4, 6, 120, 12},
    {"BUTTON", "Cancel", IDCANCEL, kDefaultButton, 44, 22, 32, 14},
};

}  // namespace

// The full size, 247x136, ends exactly where the wide corner marker ends (236+11, 126+10). The
// narrow corner marker ends at 194,105 (185+9, 95+10). This is the only modal template made
// visible at creation.
const DialogTemplate kOpenBoxDialog = {
    kDialogStyle | WS_VISIBLE, 10, 10, 247, 136, "File Open", "Helv", 8, kOpenBoxItems, countOf(kOpenBoxItems)};
const DialogTemplate kClipBoxDialog = {
    kDialogStyle, 20, 20, 154, 80, "Clipbox", "Helv", 8, kClipBoxItems, countOf(kClipBoxItems)};
const DialogTemplate kResizeDialog = {
    kDialogStyle, 20, 20, 179, 109, "Resize", "Helv", 8, kResizeItems, countOf(kResizeItems)};
const DialogTemplate kOptionsDialog = {
    kDialogStyle, 20, 20, 153, 97, "Extended Options", "Helv", 8, kOptionsItems, countOf(kOptionsItems)};
// A width of 230 leaves room for the dither frame, which ends at x 222 (120+102).
const DialogTemplate kAdjustDialog = {
    kDialogStyle, 20, 20, 230, 121, "Image Adjustment", "Helv", 8, kAdjustItems, countOf(kAdjustItems)};
// Modeless: shown as it is made, its caption set to the document's title.
const DialogTemplate kPrintDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_SETFONT, 40, 40, 120, 40, "", "Helv", 8, kPrintItems,
    countOf(kPrintItems)};
// The centred texts span the full 180-unit width from x 0. OK, at x 70 and 40 wide, is centred
// too: 70+20 = 90, half of 180.
const DialogTemplate kAboutDialog = {
    kDialogStyle, 40, 30, 180, 76, "Lumora", "Helv", 8, kAboutItems, countOf(kAboutItems)};
