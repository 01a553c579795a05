// The converter's PNG and netpbm outputs, chosen by a file name's extension or a --format word.
#pragma once

#include <string>

#include "windows.h"

enum class PictureFile { kNone, kPng, kPbm, kPgm, kPnm, kPam };

// .png, .pbm, .pgm, .pnm or .pam at the end of the name, in any case; kNone for anything else.
PictureFile PictureFileFromName(const std::string& fileName);
// png, pbm, pgm, pnm or pam; kNone for anything else.
PictureFile PictureFileFromWord(const std::string& word);

// Writes the plain-rowed picture `dib` to `target` in the chosen form. False with the reason in `why`.
bool WritePictureFile(PictureFile kind, const std::string& target, HGLOBAL dib, std::string& why);
