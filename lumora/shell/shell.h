// The application shell: start-up, the main window procedure, commands, the window frame and caption.
#pragma once

#include "windows.h"

// ---- Start-up (entry point and message loop) -------------------------------------------------------------
// Registers the main and full-screen window classes; the first instance does it at start.
BOOL RegisterLumoraClasses(HINSTANCE instance);
// The program's WinMain: registers the classes, creates the main window and runs the loop; returns the
// exit code (the quit message's wParam).
int LumoraMain(HINSTANCE instance, HINSTANCE previous, LPCSTR commandLine, int showCommand);
void BuildHelpPath(char (&buffer)[128]);
extern HCURSOR HelpCursor;

// ---- Main window procedure -----------------------------------------------------------------------------
// Procedures that Windows calls keep their exported upper-case names; they live in this namespace because
// the platform spells its procedure types the same way.
namespace exported {
LRESULT WNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}
extern int16_t HelpMode;
extern int16_t UpdateColorsCount;
extern int16_t PaletteRefreshPending;

// Context-help number of a command, 0 when the command has none.
DWORD HelpContextFor(UINT command);

// ---- Commands ------------------------------------------------------------------------------------------
int16_t DispatchCommand(HWND window, UINT id);
extern int16_t BypassBitmap;
extern int16_t LabelBkMode;

// ---- Window frame, scroll ranges and caption -----------------------------------------------------------
extern int16_t ImageWidth;
extern int16_t ImageHeight;

void FitWindowToImage(HWND window);
void UpdateCaption(HWND window, const BITMAPINFOHEADER* header);
void UpdateScrollRanges(HWND window);
void FullClientRect(HWND window, RECT* rect);

// The caption text for a file name and a header, at most 59 characters; a long name is shortened so the
// size and colour attributes still show. `header` 0 gives the bare program name.
void FormatCaption(char (&out)[60], LPCSTR fileName, const BITMAPINFOHEADER* header, int16_t withAttributes);
// The part of a DOS path behind its last '\' or ':'.
LPCSTR CaptionFileName(LPCSTR path);

// ---- Opening a file -------------------------------------------------------------------------------------
// Opens CurrentFileName into the document: 1, or 0 after a message (the document is then empty).
int16_t OpenDocumentFile(HWND window);
// Lets the screen go over from OldPalette to ImagePalette: what it shows is remapped to the new colours until
// the new picture is drawn. Deletes OldPalette.
void PaletteHandover(HWND window);
