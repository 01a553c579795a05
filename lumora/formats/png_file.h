// PNG files: read into a packed DIB, written from one.
#pragma once

#include <string>

#include "unpacked_picture.h"
#include "windows.h"

// True when `head` (at least 8 bytes) starts a PNG file.
bool IsPngSignature(const BYTE* head, UINT size);

// Reads the PNG file `file` from its current position. Palette and gray pictures of 1, 2, 4 and 8 bits keep
// their indices (2-bit ones in 4-bit rows, gray as a ramp of entries); colour pictures become 24-bit. Samples
// of 16 bits are scaled to 8, and transparency is laid over the file's background colour (white when it names
// none); `note` then says so. False with the reason in `why` when the file is damaged or cut short.
bool ReadPngFile(HFILE file, UnpackedPicture& out, std::string& note, std::string& why);

// Writes a PNG: indexed pictures as palette or, when the table is the plain gray ramp of their depth, gray
// images of that depth; 24-bit pictures as 8-bit RGB. False with the reason in `why`.
bool WritePngFile(LPCSTR fileName, const UnpackedPicture& picture, std::string& why);
