// The script runner as another program on the clipboard: it puts a bitmap file's picture there and writes
// what the clipboard holds to a bitmap file.
#pragma once

#include <string>

// Empties the clipboard, becoming its owner, and puts the picture of the bitmap file at `hostPath` there as a
// CF_DIB, with `withPalette` also a CF_PALETTE of its colour table. False, with `report` saying why, when the
// file is no bitmap file, has no colour table for the palette or the clipboard is busy; otherwise `report`
// says what was put.
bool PutBitmapFileOnClipboard(const std::string& hostPath, bool withPalette, std::string& report);

// Asks the clipboard for its CF_DIB (`asBitmap`: its CF_BITMAP, read back at 24 bits through its CF_PALETTE
// when there is one), which the owner renders then if it only promised it, and writes it to `hostPath` as a
// bitmap file. `report` describes the picture (sides, depth, colours, a CRC-32 of its pixel bytes) or says
// that the clipboard gave none, in which case no file is written. False only when the file cannot be written.
bool SaveClipboardPicture(const std::string& hostPath, bool asBitmap, std::string& report);

// One line: the formats on the clipboard in order, each marked "(promised)" while not rendered, and the
// owner's caption.
std::string DescribeClipboard();
