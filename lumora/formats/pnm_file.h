// Netpbm files (PBM, PGM, PPM and PAM, plain and raw): read into and written from an unpacked picture.
#pragma once

#include <string>

#include "unpacked_picture.h"
#include "windows.h"

// True when `head` starts a netpbm file ("P1" to "P7").
bool IsPnmSignature(const BYTE* head, UINT size);

// Reads the first picture of the netpbm file `file` from its current position: a bitmap becomes 1-bit (white,
// black), gray 8-bit with a ramp of entries, colour 24-bit. Samples are scaled to 0..255; a maxval above 255 and
// alpha (laid over white) are told in `note`. False with the reason in `why` when the file is damaged or cut short.
bool ReadPnmFile(HFILE file, UnpackedPicture& out, std::string& note, std::string& why);

enum class PnmKind {
    kAny,     // the smallest that holds the picture: PBM for black and white, PGM for gray, else PPM
    kBitmap,  // PBM: only black and white pictures
    kGray,    // PGM: colours become their luma (0.299 R + 0.587 G + 0.114 B)
    kColor,   // PPM
    kPam,     // PAM: GRAYSCALE for gray pictures, else RGB
};
// Writes a raw netpbm file of the kind. False with the reason in `why`.
bool WritePnmFile(LPCSTR fileName, const UnpackedPicture& picture, PnmKind kind, std::string& why);
