// The command table: what each menu item and accelerator does.
#include <string>


#include "dialogs/dialog_procedures.h"
#include "dialogs/dialog_rules.h"
#include "dialogs/file_dialog_rules.h"
#include "dialogs/settings.h"
#include "document.h"
#include "gdi_objects.h"
#include "image/accept_palette.h"
#include "image/palette_adjust.h"
#include "image/palettes.h"
#include "full_screen.h"
#include "open_save.h"
#include "image/draw_from_file.h"
#include "image/paint.h"
#include "output/clipboard.h"
#include "output/printing.h"
#include "resources/command_ids.h"
#include "resources/dialog_ids.h"
#include "shell.h"
#include "slide_show.h"
#include "transform_frames.h"
#include "transforms/dither_colors.h"
#include "wait_cursor.h"

// This starts at 0 and is flipped only by CMD_BYPASS_BITMAP, which then repaints with erasing.
int16_t BypassBitmap;
// This alternates between 1 and 2. These are GDI's TRANSPARENT and OPAQUE background modes.
int16_t LabelBkMode = 1;

namespace {

// Zero becomes 1 and any nonzero value becomes 0, so a flag holding 2 also turns off.
void toggle(int16_t& flag) { flag = flag == 0 ? 1 : 0; }

void deleteCurrent(HWND window) {
    // The question fits the 128 characters of a message line; a long name is cut at its start.
    std::string question = DeleteQuestion(CurrentFileName, 128);
    // Only Yes deletes the file. OF_DELETE removes the named file through OpenFile.
    if (MessageBox(window, question.c_str(), "Lumora", MB_ICONQUESTION | MB_YESNO) == IDYES) {
        OFSTRUCT of;
        OpenFile(CurrentFileName, &of, OF_DELETE);
    }
    // The picture stays, but there is no file behind it to open again or delete.
    ReopenEnabled = 0;
}

void acceptPalette(HWND window) {
    WaitCursor wait;
    // AdjustChannels is reset to 7 before accepting. Later contrast, brightness and gamma steps
    // receive this value.
    AdjustChannels = 7;
    AcceptPalette(window);
}

void reopenCurrent(HWND window) {
    WaitCursor wait;
    // On success the window repaints without erasing, so the old picture stays until the new one
    // is drawn. On failure, both the ReOpen and the loaded-image flags are cleared.
    if (OpenDocumentFile(window)) {
        InvalidateRect(window, nullptr, FALSE);
    } else {
        ReopenEnabled = 0;
        ImageLoaded = 0;
    }
}

// The 16 colours "VGA 16 Dither" reduces to, by the dither options.
const RGBQUAD* vgaDitherTable() {
    // The order decides the table. WinVGADither wins over WinVGAPalette, and AltDitherPalette
    // counts only when neither is set. With WinVGADither and AltDitherPalette both on, the result
    // is VgaDitherColors.
    if (WinVGADither) return VgaDitherColors;
    if (WinVGAPalette) return WinVgaDitherColors;
    return AltDitherPalette ? AltDitherColors : VgaDitherColors;
}

void toggleMemoryDibsOnly(HWND window) {
    toggle(DIBOnly);
    // Without an image, only the flag changes.
    if (!ImageDib) return;
    // Turning the option on drops the display bitmap. Turning it off rebuilds the bitmap, but only
    // when UseDisplayBitmaps allows display bitmaps.
    if (DIBOnly)
        DeleteDocumentBitmap(DisplayBitmap);
    else if (UseDisplayBitmaps)
        DisplayBitmap = MakeDisplayBitmap(ImageDib, ImagePalette, DisplayInfo);
    InvalidateRect(window, nullptr, FALSE);
}

}  // namespace

// Commands the table does not act on do nothing and return 1, like ids it does not list.
int16_t DispatchCommand(HWND window, UINT id) {
    // Any pending dither is finished before every id, including ids the switch does not list.
    FinishDeferredDither(window);
    switch (id) {
        case CMD_OPEN: OpenCommand(window); break;
        // Only Save and Copy pass back their own result. Every other path reaches the final return
        // 1.
        case CMD_SAVE: return SaveCommand(window);
        case CMD_EXIT:
            // Posting SC_CLOSE sends Exit through the window's usual close path, so it behaves
            // like closing from the system menu.
            PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case CMD_ABOUT: RunDialog(MAKEINTRESOURCE(IDD_ABOUT), window, exported::APPABOUT); break;
        case CMD_CLIP:
            // The clip dialog's result selects the action: 1 repaints with the new clip, 2 (the
            // Trim button) trims, and anything else does nothing.
            switch (RunClipDialog(window)) {
                case 1: InvalidateRect(window, nullptr, FALSE); break;
                case 2: TrimImage(window); break;
                default: break;
            }
            break;
        case CMD_RESIZE_DIALOG:
            if (RunResizeDialog(window)) {
                int16_t count = 0;
                // ResizeDitherColors fills count with the number of colours in the table it
                // returns for the dialog's dither choice.
                const RGBQUAD* colors = ResizeDitherColors(ResizeDitherChoice, count);
                ResizeImage(window, 0, 0, ResizeWidth, ResizeHeight, colors, count);
            }
            break;
        case CMD_OPTIONS: RunOptionsDialog(window); break;
        case CMD_COLOR_DIALOG:
            // OK applies PaletteGamma to the chosen channels. On any other result, the
            // quick-dither setting is reapplied with 1, but only while a quick-dither table exists
            // and gamma compensation is not valid.
            if (RunAdjustDialog(window))
                GammaPalette(window, ImageDib, PaletteGamma, AdjustChannels);
            else if (QuickDitherTable && !GammaCompensationValid)
                ApplyQuickDitherSetting(1);
            break;
        case CMD_BYPASS_BITMAP:
            toggle(BypassBitmap);
            // TRUE erases the background, so nothing of the former drawing stays behind.
            InvalidateRect(window, nullptr, TRUE);
            break;
        case CMD_CLEAN_BG: toggle(CleanBg); break;
        case CMD_COPY: return CopyToClipboard(window);
        case CMD_PASTE: PasteFromClipboard(window); break;
        case CMD_PASTE_PALETTE: PasteClipboardPalette(window); break;
        case CMD_PRINT: PrintCommand(window); break;
        case CMD_PRINTER_SETUP: RunPrinterSetup(window); break;
        case CMD_DISPLAY_BITMAPS: toggle(UseDisplayBitmaps); break;
        case CMD_LABEL_BK_MODE: LabelBkMode = LabelBkMode == 1 ? 2 : 1; break;
        case CMD_DECODE_TO_SCREEN: toggle(DecodeToScreen); break;
        case CMD_FULL_SCREEN_WINDOW:
            // Alt+F2 clears FullScreenMaximize, and Shift+F2 also clears FullScreenNoStatic.
            // Nothing here sets them again, so a later plain F2 keeps them cleared.
            FullScreenMaximize = 0;
            EnterFullScreen(window);
            break;
        case CMD_FULL_SCREEN_STATIC:
            FullScreenNoStatic = 0;
            FullScreenMaximize = 0;
            EnterFullScreen(window);
            break;
        case CMD_FULL_SCREEN: EnterFullScreen(window); break;
        case CMD_DIB_ONLY: toggleMemoryDibsOnly(window); break;
        case CMD_STRETCH_PRINT: toggle(StretchPrint); break;
        case CMD_SHADOW_DITHER: toggle(ShadowDither); break;
        case CMD_RESIZE_TO_SCALE: toggle(ResizeToScale); break;
        case CMD_AUTO_MIN: toggle(AutoMin); break;
        case CMD_ALT_DITHER_PALETTE: toggle(AltDitherPalette); break;
        case CMD_LTE_GRAY:
            toggle(LTEGray);
            ApplyQuickDitherSetting(1);
            break;
        case CMD_QUICK_DITHER:
            toggle(QuickDither);
            ApplyQuickDitherSetting(0);
            break;
        // Resize calls take a factor, a second flag, a target width and height, and an optional
        // colour table with its count. Half and third reuse the factors 2 and 3, telling them
        // apart by the second argument 1. The fixed sizes pass ResizeToScale there instead.
        case CMD_RESIZE_X2: ResizeImage(window, 2, 0, 0, 0, nullptr, 0); break;
        case CMD_RESIZE_X3: ResizeImage(window, 3, 0, 0, 0, nullptr, 0); break;
        case CMD_RESIZE_VGA: ResizeImage(window, 0, ResizeToScale, 640, 480, nullptr, 0); break;
        case CMD_RESIZE_800: ResizeImage(window, 0, ResizeToScale, 800, 600, nullptr, 0); break;
        case CMD_RESIZE_1024: ResizeImage(window, 0, ResizeToScale, 1024, 768, nullptr, 0); break;
        case CMD_RESIZE_HALF: ResizeImage(window, 2, 1, 0, 0, nullptr, 0); break;
        case CMD_RESIZE_THIRD: ResizeImage(window, 3, 1, 0, 0, nullptr, 0); break;
        case CMD_TRIM: TrimImage(window); break;
        case CMD_MIRROR: MirrorImage(window); break;
        case CMD_FLIP: FlipImage(window); break;
        case CMD_ROTATE: RotateImage(window); break;
        // A factor of 1 with a colour table reduces the picture to that table's colours: 16 for
        // VGA, 2 for monochrome.
        case CMD_VGA_DITHER: ResizeImage(window, 1, 0, 0, 0, vgaDitherTable(), 16); break;
        case CMD_MONO_DITHER: ResizeImage(window, 1, 0, 0, 0, BlackWhiteColors, 2); break;
        case CMD_ALT_DITHER: ResizeImage(window, 1, 0, 0, 0, AltDitherColors, 16); break;
        case CMD_GRAYS_256: GrayPalette(window, ImageDib, 256); break;
        case CMD_GRAYS_64: GrayPalette(window, ImageDib, 64); break;
        case CMD_GRAYS_16: GrayPalette(window, ImageDib, 16); break;
        case CMD_GRAYS_8: GrayPalette(window, ImageDib, 8); break;
        case CMD_GRAYS_4: GrayPalette(window, ImageDib, 4); break;
        case CMD_ACCEPT_PALETTE: acceptPalette(window); break;
        case CMD_ACCEPT_GRAY:
            // The gray-table flag is set only for this one acceptance and cleared right after.
            AcceptWithGrayTable = 1;
            acceptPalette(window);
            AcceptWithGrayTable = 0;
            break;
        case CMD_RESTORE_PALETTE: RestorePalette(window, ImageDib); break;
        // The steps differ by key: contrast moves by 3 (12 with Shift), and brightness moves by 8
        // (32 with Shift).
        case CMD_CONTRAST_UP: ContrastStep(window, ImageDib, 3, AdjustChannels); break;
        case CMD_CONTRAST_DOWN: ContrastStep(window, ImageDib, -3, AdjustChannels); break;
        case CMD_CONTRAST_UP_MORE: ContrastStep(window, ImageDib, 12, AdjustChannels); break;
        case CMD_CONTRAST_DOWN_MORE: ContrastStep(window, ImageDib, -12, AdjustChannels); break;
        case CMD_BRIGHTNESS_UP: BrightnessStep(window, ImageDib, 8, AdjustChannels); break;
        case CMD_BRIGHTNESS_DOWN: BrightnessStep(window, ImageDib, -8, AdjustChannels); break;
        case CMD_BRIGHTNESS_UP_MORE: BrightnessStep(window, ImageDib, 32, AdjustChannels); break;
        case CMD_BRIGHTNESS_DOWN_MORE: BrightnessStep(window, ImageDib, -32, AdjustChannels); break;
        case CMD_GAMMA_UP: GammaPalette(window, ImageDib, ScreenGamma, AdjustChannels); break;
        // Gamma down uses the reciprocal of ScreenGamma. With 2.0 it applies 0.5, the opposite of
        // what Gamma up applies.
        case CMD_GAMMA_DOWN: GammaPalette(window, ImageDib, 1.0f / ScreenGamma, AdjustChannels); break;
        case CMD_HELP_INDEX: WinHelp(window, HelpFilePath, HELP_INDEX, 0); break;
        // HELP_KEY looks up the keyword "Keyboard" in the help file.
        case CMD_HELP_KEYBOARD: WinHelp(window, HelpFilePath, HELP_KEY, DWORD(PtrToLParam("Keyboard"))); break;
        case CMD_SAVE_PROFILE:
            // Only a failed save produces a message. A successful save stays silent.
            if (!SaveSettings())
                MessageBox(window, "The settings could not be saved in LUMORA.INI.", "Lumora", MB_ICONEXCLAMATION);
            break;
        case CMD_REOPEN: reopenCurrent(window); break;
        case CMD_DELETE_CURRENT: deleteCurrent(window); break;
        default: break;
    }
    // Unlisted ids and the commands without their own result all report 1.
    return 1;
}
