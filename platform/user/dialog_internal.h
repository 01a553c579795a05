// What the dialog manager and the built-in controls share inside USER.
#pragma once

#include "wm_internal.h"

namespace wm {

// A dialog box's record, kept in its window's `internal`.
struct Dialog {
    DLGPROC proc = nullptr;
    int defId = 0;          // the default push button's id, 0 for none
    uint16_t focus = 0;     // the control that gets the focus when the dialog does
    std::vector<uint16_t> order;  // the controls in template order, which Tab and the arrows follow
    bool ended = false;
    int result = 0;
    HFONT font;      // WM_GETFONT's answer; 0: the system font
    HFONT ownFont;   // the template's font, deleted with the dialog
    int unitX = 0, unitY = 0;  // dialog base units of that font
};

// Dialog base units of a font as Windows computes them: the average width of the 52 letters, rounded, and
// the cell height.
DWORD FontBaseUnits(HFONT font);

Dialog* DialogOf(HWND dialog);  // nullptr for a window that is no dialog box
// A dialog's controls in template order, then any others in z-order; of any other window, its children.
std::vector<HWND> DialogControls(HWND dialog);
// Moves the focus to a control as Tab does: an edit then has all its text selected.
void FocusControl(HWND dialog, HWND control);

// What a click on a button does: the auto styles check themselves, then the parent hears BN_CLICKED.
void ClickButton(HWND button);
// The control's text without the "&" marks, and its mnemonic in lower case (0 for none).
char MnemonicOf(const std::string& text);
// Push buttons as message boxes and the BUTTON class draw them, and the dotted focus frame (inside `r`).
void DrawPushButton(HDC dc, const RECT& r, const std::string& text, bool isDefault, bool focused, bool pressed,
                    bool enabled);
void DrawFocusFrame(HDC dc, const RECT& r);

void RegisterStaticClass();
void RegisterButtonClass();
void RegisterDialogClass();

}  // namespace wm
