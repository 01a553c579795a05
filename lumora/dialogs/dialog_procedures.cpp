// The dialog procedures: the controls of each dialog over the working values of dialog_rules.h.
#include "dialog_procedures.h"

#include <cstdio>

#include "control/operation_control.h"
#include "dialog_rules.h"
#include "image/packed_dib.h"
#include "image/palette_adjust.h"
#include "image/palettes.h"
#include "resources/dialog_ids.h"
#include "settings.h"
#include "shell/document.h"

namespace {

// The picture size the clip box and resize dialogs start from.
void displaySize(int16_t& width, int16_t& height) {
    // Both sizes are narrowed to int16_t, the type that every working value of the clip box and
    // resize dialogs uses.
    BITMAPINFOHEADER header{};
    GetDibHeader(DisplayInfo, &header);
    width = int16_t(header.biWidth);
    height = int16_t(header.biHeight);
}

void focusField(HWND dialog, int id) {
    // With lParam 1, wParam is the handle of the control that takes the focus. The message is
    // posted rather than sent, so the move happens after the focus or notification message being
    // handled now has finished.
    PostMessage(dialog, WM_NEXTDLGCTL, GetDlgItem(dialog, id).value, 1);
}

// Shows `message` and puts the focus back into the field; false.
bool refuseField(HWND dialog, int id, LPCSTR message) {
    // The alert comes first because it is modal. The focus move is only posted, so it takes effect
    // after the box is closed.
    MessageAlert(message);
    focusField(dialog, id);
    return false;
}

// Filling a field is not an edit: the change notification it causes leaves the pending field as it was.
void fillNumber(HWND dialog, FieldValidation& fields, int id, int value) {
    // The copy is taken before the set because SetDlgItemInt sends EN_CHANGE to the procedure
    // before it returns. There, noteChange would make this field pending and changed.
    FieldValidation kept = fields;
    SetDlgItemInt(dialog, id, UINT(value), FALSE);
    fields = kept;
}

void fillText(HWND dialog, FieldValidation& fields, int id, LPCSTR text) {
    FieldValidation kept = fields;
    SetDlgItemText(dialog, id, text);
    fields = kept;
}

// Reads an integer field; false after "Invalid Input Data".
bool readNumber(HWND dialog, int id, UINT& value) {
    // Passing FALSE reads the number as unsigned. translated stays FALSE for empty text, text that
    // is not a number, or a number too large. The || in the return runs the refusal only when
    // translation failed.
    BOOL translated = FALSE;
    value = GetDlgItemInt(dialog, id, &translated, FALSE);
    return translated || refuseField(dialog, id, kInvalidInputData);
}

int16_t isChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) ? 1 : 0; }

// ---- Clip box ------------------------------------------------------------------------------------------
ClipBox clipBox;
FieldValidation clipFields;

bool validateClipField(HWND dialog, int id) {
    // An id of 0 comes from takeFieldToCheck or fieldToCheckOnOk when no field is pending.
    if (id == 0) return true;
    UINT value = 0;
    if (!readNumber(dialog, id, value)) return false;
    // A refused field stays pending, but its changed flag is already cleared. It is checked again
    // only after another edit or when OK forces the check.
    if (!StoreClipNumber(clipBox, id, value)) return refuseField(dialog, id, kClipOutOfBounds);
    clipFields.accept();
    return true;
}

void initClipDialog(HWND dialog) {
    int16_t width = 0, height = 0;
    displaySize(width, height);
    // For an empty selection, the box covers the whole picture and the origin fields stay blank.
    ClipBoxStart start = ClipBoxFromSelection(SelectionRect, width, height);
    clipBox = start.box;
    if (start.showOrigin) {
        fillNumber(dialog, clipFields, IDC_CLIP_X, clipBox.x);
        fillNumber(dialog, clipFields, IDC_CLIP_Y, clipBox.y);
    }
    fillNumber(dialog, clipFields, IDC_CLIP_WIDTH, clipBox.width);
    fillNumber(dialog, clipFields, IDC_CLIP_HEIGHT, clipBox.height);
    // clipFields is a namespace-level value that outlives each run of the dialog. Resetting it
    // here means a new run starts with nothing pending from the one before.
    clipFields = FieldValidation{};
}

// OK ends with 1, "Trim" with 2, once the box lies inside the picture.
void finishClipDialog(HWND dialog, int result) {
    // This checks a field that was edited but never left, because pressing OK moves the focus to a
    // button, not to an edit field. If that field is refused, the dialog stays open.
    if (!validateClipField(dialog, clipFields.fieldToCheckOnOk())) return;
    int focus = CorrectClipBox(clipBox);
    if (focus == 0) {
        SelectionRect = ClipBoxRect(clipBox);
        EndDialog(dialog, result);
        return;
    }
    // Only the fields that CorrectClipBox changed are refilled. With a picture 100 wide and x 80,
    // a width of 50 moves x to 50 and focuses X. A width of 150 becomes width 100 with x 0 and
    // focuses Width, so both fields are refilled.
    MessageAlert(kClipOutOfBounds);
    if (focus == IDC_CLIP_WIDTH || focus == IDC_CLIP_X) {
        if (focus == IDC_CLIP_WIDTH) fillNumber(dialog, clipFields, IDC_CLIP_WIDTH, clipBox.width);
        fillNumber(dialog, clipFields, IDC_CLIP_X, clipBox.x);
    } else {
        if (focus == IDC_CLIP_HEIGHT) fillNumber(dialog, clipFields, IDC_CLIP_HEIGHT, clipBox.height);
        fillNumber(dialog, clipFields, IDC_CLIP_Y, clipBox.y);
    }
    // Only one axis is corrected per press, so a box outside the picture on both axes needs a
    // second OK.
    focusField(dialog, focus);
}

// ---- Resize --------------------------------------------------------------------------------------------
ResizeNumbers resizeNumbers;
FieldValidation resizeFields;

void showResizeSize(HWND dialog) {
    // Both sides are shown after each accepted entry, because with keepAspect, or with a factor,
    // the other side changes too.
    fillNumber(dialog, resizeFields, IDC_RESIZE_WIDTH, resizeNumbers.newWidth);
    fillNumber(dialog, resizeFields, IDC_RESIZE_HEIGHT, resizeNumbers.newHeight);
}

bool validateResizeField(HWND dialog, int id) {
    if (id == 0) return true;
    bool accepted = false;
    if (id == IDC_SCALE_FACTOR) {
        // The buffer is sized so that GetDlgItemText reads at most kRealFieldChars characters plus
        // the terminator.
        char text[kRealFieldChars + 1] = "";
        GetDlgItemText(dialog, id, text, sizeof text);
        FactorOutcome outcome = ApplyScaleFactor(resizeNumbers, text);
        // An empty factor field counts as accepted and changes nothing.
        accepted = outcome != FactorOutcome::kRefused;
        if (outcome == FactorOutcome::kApplied) {
            // After a factor is used, its field is emptied, so any later check of the field reads
            // kEmpty and applies nothing further.
            fillText(dialog, resizeFields, IDC_SCALE_FACTOR, "");
            showResizeSize(dialog);
        }
    } else {
        UINT value = 0;
        if (!readNumber(dialog, id, value)) return false;
        // readNumber has already refused text that is not a number. Here a number is refused when
        // either resulting side falls outside 1..32767.
        accepted = id == IDC_RESIZE_WIDTH ? EnterResizeWidth(resizeNumbers, value)
                                          : EnterResizeHeight(resizeNumbers, value);
        if (accepted) showResizeSize(dialog);
    }
    // On refusal the numbers stay as they were, and the field stays pending for the check on OK.
    if (!accepted) return refuseField(dialog, id, kValueOutOfRange);
    resizeFields.accept();
    return true;
}

void initResizeDialog(HWND dialog) {
    int16_t width = 0, height = 0;
    displaySize(width, height);
    // The dialog starts with the picture's own size and keepAspect set, which matches the box
    // checked on the next line.
    resizeNumbers = ResizeStart(width, height);
    CheckDlgButton(dialog, IDC_RESIZE_TO_SCALE, 1);
    // The radio group starts at no dithering on each run.
    CheckRadioButton(dialog, IDC_NO_DITHER, IDC_BW_DITHER, IDC_NO_DITHER);
    showResizeSize(dialog);
    resizeFields = FieldValidation{};
}

void finishResizeDialog(HWND dialog) {
    if (!validateResizeField(dialog, resizeFields.fieldToCheckOnOk())) return;
    // When both dithering buttons read as checked, VGA dithering is chosen.
    ResizeDitherChoice = DitherChoiceFrom(IsDlgButtonChecked(dialog, IDC_VGA_DITHER) != 0,
                                          IsDlgButtonChecked(dialog, IDC_BW_DITHER) != 0);
    // The results are written only here, so Cancel leaves ResizeWidth and ResizeHeight as they
    // were.
    ResizeWidth = resizeNumbers.newWidth;
    ResizeHeight = resizeNumbers.newHeight;
    EndDialog(dialog, 1);
}

// ---- Image adjustment ----------------------------------------------------------------------------------
FieldValidation gammaFields;
float enteredGamma;
float enteredScreenGamma;
DitherBoxes ditherBoxes;

// These four boxes are greyed while Win VGA dithering is on.
constexpr int kForcedByWinVga[] = {IDC_COMP_DITHER, IDC_SPECIAL_PALETTE, IDC_ALT_PALETTE, IDC_SHADOW_DITHER};

void showDitherBoxes(HWND dialog) {
    CheckDlgButton(dialog, IDC_COMP_DITHER, UINT(ditherBoxes.compensated));
    CheckDlgButton(dialog, IDC_SHADOW_DITHER, UINT(ditherBoxes.shadow));
    CheckDlgButton(dialog, IDC_SPECIAL_PALETTE, UINT(ditherBoxes.specialPalette));
    CheckDlgButton(dialog, IDC_ALT_PALETTE, UINT(ditherBoxes.altPalette));
    CheckDlgButton(dialog, IDC_WIN_VGA_DITHER, UINT(ditherBoxes.winVgaDither));
    // Every run of showDitherBoxes sets the enabled state again from the working copy, so the
    // boxes follow each toggle.
    for (int id : kForcedByWinVga) EnableWindow(GetDlgItem(dialog, id), DitherBoxesEnabled(ditherBoxes));
}

// The two automatic boxes hold their own state; the working copy follows them.
void takeAutomaticDitherBoxes(HWND dialog) {
    // This must run before showDitherBoxes writes the working copy back. Otherwise a click the
    // user made on either automatic box would be undone.
    ditherBoxes.compensated = isChecked(dialog, IDC_COMP_DITHER);
    ditherBoxes.shadow = isChecked(dialog, IDC_SHADOW_DITHER);
}

bool validateGammaField(HWND dialog, int id) {
    if (id == 0) return true;
    char text[kRealFieldChars + 1] = "";
    GetDlgItemText(dialog, id, text, sizeof text);
    // The parsed number goes straight into the entered value. A refusal or an empty field leaves
    // that value unchanged.
    float& value = id == IDC_GAMMA_ADJUST ? enteredGamma : enteredScreenGamma;
    if (ReadGammaText(text, value) == GammaOutcome::kRefused) return refuseField(dialog, id, kGammaOutOfRange);
    gammaFields.accept();
    return true;
}

void initAdjustDialog(HWND dialog) {
    // A value of 0 means nothing was entered. finishAdjustDialog uses this to keep the screen
    // gamma and to choose the dialog's result.
    enteredGamma = 0;
    enteredScreenGamma = 0;
    // The dialog opens with all three channels checked.
    for (int id : {IDC_RED, IDC_GREEN, IDC_BLUE}) CheckDlgButton(dialog, id, 1);
    // This call may already change CompensatedDither and ShadowDither in the settings, even if the
    // dialog is then cancelled.
    ditherBoxes = DitherBoxesFromSettings();
    showDitherBoxes(dialog);
    char text[32];
    // The current screen gamma is shown as a default, but it is not copied into
    // enteredScreenGamma. If the field is never edited, the screen gamma stays as it was.
    std::snprintf(text, sizeof text, "%g", double(ScreenGamma));
    fillText(dialog, gammaFields, IDC_SCREEN_GAMMA, text);
    gammaFields = FieldValidation{};
}

void toggleDitherBox(HWND dialog, void (*toggle)(DitherBoxes&)) {
    takeAutomaticDitherBoxes(dialog);
    // The four boxes that are not automatic change only through the working copy. showDitherBoxes
    // then shows the result, together with any boxes the toggle forced.
    toggle(ditherBoxes);
    showDitherBoxes(dialog);
}

void finishAdjustDialog(HWND dialog) {
    if (!validateGammaField(dialog, gammaFields.fieldToCheckOnOk())) return;
    // For example, with red and blue checked and green unchecked, the mask is 4 | 1 = 5.
    AdjustChannels = ChannelMask(IsDlgButtonChecked(dialog, IDC_RED) != 0, IsDlgButtonChecked(dialog, IDC_GREEN) != 0,
                                 IsDlgButtonChecked(dialog, IDC_BLUE) != 0);
    takeAutomaticDitherBoxes(dialog);
    StoreDitherBoxes(ditherBoxes);
    // A new screen gamma also clears GammaCompensationValid.
    if (enteredScreenGamma != 0) {
        ScreenGamma = enteredScreenGamma;
        GammaCompensationValid = 0;
    }
    PaletteGamma = enteredGamma;
    // PaletteGamma is written even when it is 0. The result is then 0, so the caller can tell that
    // no gamma was entered.
    EndDialog(dialog, PaletteGamma != 0 ? 1 : 0);
}

// ---- Extended options ----------------------------------------------------------------------------------
void finishOptionsDialog(HWND dialog) {
    // The box shows automatic resizing, which is the opposite of the NoAutoResize setting: a
    // checked box stores 0.
    NoAutoResize = isChecked(dialog, IDC_AUTO_RESIZE) ? 0 : 1;
    ListOpenLoop = isChecked(dialog, IDC_LIST_OPEN_LOOP);
    LabelAttributes = isChecked(dialog, IDC_LABEL_ATTRIBUTES);
    BOOL translated = FALSE;
    UINT delay = GetDlgItemInt(dialog, IDC_DELAY_SECONDS, &translated, FALSE);
    // The three check-box settings above are already stored when the delay is refused and the
    // dialog stays open.
    if (!translated) {
        MessageAlert(kInvalidDelayTime);
        return;
    }
    // The delay is narrowed to int16_t.
    DelaySeconds = int16_t(delay);
    EndDialog(dialog, 1);
}

}  // namespace

namespace exported {

BOOL CLIPDLGFN(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Returning TRUE lets the dialog manager give the focus to the first control.
    if (message == WM_INITDIALOG) {
        initClipDialog(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    // In the 16-bit layout of WM_COMMAND, wParam holds the control id and the high word of lParam
    // holds the notification code.
    int id = wParam;
    UINT code = HIWORD(DWORD(lParam));
    switch (id) {
        case IDC_CLIP_X:
        case IDC_CLIP_Y:
        case IDC_CLIP_WIDTH:
        case IDC_CLIP_HEIGHT:
            if (code == EN_CHANGE) clipFields.noteChange(id);
            // Entering any field checks the one just left.
            else if (code == EN_SETFOCUS) validateClipField(dialog, clipFields.takeFieldToCheck());
            break;
        // The dialog result tells the caller which button closed the box. Both OK and Trim end
        // only after the bounds check passes.
        case IDOK: finishClipDialog(dialog, 1); break;
        case IDC_CLIP_TRIM: finishClipDialog(dialog, 2); break;
        // Cancel leaves SelectionRect as it was.
        case IDCANCEL: EndDialog(dialog, 0); break;
        default: break;
    }
    return TRUE;
}

BOOL RESIZEDLGFN(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        initResizeDialog(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    int id = wParam;
    UINT code = HIWORD(DWORD(lParam));
    switch (id) {
        case IDC_SCALE_FACTOR:
        case IDC_RESIZE_WIDTH:
        case IDC_RESIZE_HEIGHT:
            if (code == EN_CHANGE) resizeFields.noteChange(id);
            else if (code == EN_KILLFOCUS) validateResizeField(dialog, resizeFields.takeFieldToCheck());
            break;
        case IDC_RESIZE_TO_SCALE:
            // keepAspect belongs to the working numbers, and the program sets the check mark. The
            // proportions followed are those of the last accepted size.
            resizeNumbers.keepAspect = !resizeNumbers.keepAspect;
            CheckDlgButton(dialog, IDC_RESIZE_TO_SCALE, resizeNumbers.keepAspect ? 1 : 0);
            break;
        case IDOK: finishResizeDialog(dialog); break;
        case IDCANCEL:
            // The field left as the box closes is not checked: its number is dropped.
            resizeFields = FieldValidation{};
            EndDialog(dialog, 0);
            break;
        default: break;
    }
    return TRUE;
}

BOOL OPTIONSDLGFN(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        CheckDlgButton(dialog, IDC_AUTO_RESIZE, NoAutoResize ? 0 : 1);
        CheckDlgButton(dialog, IDC_LIST_OPEN_LOOP, UINT(ListOpenLoop));
        CheckDlgButton(dialog, IDC_LABEL_ATTRIBUTES, UINT(LabelAttributes));
        // DelaySeconds is shown as an unsigned 16-bit number.
        SetDlgItemInt(dialog, IDC_DELAY_SECONDS, uint16_t(DelaySeconds), FALSE);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    if (wParam == IDOK) finishOptionsDialog(dialog);
    if (wParam == IDCANCEL) EndDialog(dialog, 0);
    return FALSE;
}

BOOL GAMMADLGFN(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        initAdjustDialog(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    int id = wParam;
    UINT code = HIWORD(DWORD(lParam));
    switch (id) {
        case IDC_GAMMA_ADJUST:
        case IDC_SCREEN_GAMMA:
            if (code == EN_CHANGE) gammaFields.noteChange(id);
            else if (code == EN_KILLFOCUS) validateGammaField(dialog, gammaFields.takeFieldToCheck());
            break;
        case IDC_SPECIAL_PALETTE: toggleDitherBox(dialog, ToggleSpecialPalette); break;
        case IDC_ALT_PALETTE: toggleDitherBox(dialog, ToggleAltPalette); break;
        case IDC_WIN_VGA_DITHER: toggleDitherBox(dialog, ToggleWinVgaDither); break;
        case IDOK: finishAdjustDialog(dialog); break;
        case IDCANCEL:
            // Cancel restores all three channels, 4 | 2 | 1 = 7, whatever boxes were checked.
            AdjustChannels = 7;
            gammaFields = FieldValidation{};  // the field left as the box closes is not checked
            EndDialog(dialog, 0);
            break;
        default: break;
    }
    return FALSE;
}

// Only "Ok" (or Enter) closes the about box: Escape and Close reach DefDlgProc as IDCANCEL and do nothing.
BOOL APPABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && wParam == IDOK) {
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

}  // namespace exported

int RunDialog(LPCSTR templateName, HWND owner, DLGPROC procedure) {
    // The instance is freed only after DialogBox returns. The dialog is modal, so by then the
    // procedure is no longer called.
    DLGPROC instance = MakeProcInstance(procedure, AppInstance);
    int result = DialogBox(AppInstance, templateName, owner, instance);
    FreeProcInstance(instance);
    return result;
}

// Each routine pairs a dialog template name with its procedure.
int RunClipDialog(HWND owner) { return RunDialog("DLGCLIPBOX", owner, exported::CLIPDLGFN); }
int RunResizeDialog(HWND owner) { return RunDialog("RESIZEDLG", owner, exported::RESIZEDLGFN); }
int RunOptionsDialog(HWND owner) { return RunDialog("SSOPTIONS", owner, exported::OPTIONSDLGFN); }
int RunAdjustDialog(HWND owner) { return RunDialog("GAMMAADJUST", owner, exported::GAMMADLGFN); }
