/*
 * Maps a --format word or a file name's extension to a PictureFile kind, ignoring case, and writes
 * a picture in that kind. WritePictureFile unpacks the DIB once, then hands it to the PNG writer
 * or to the netpbm writer with the matching PnmKind.
 */
#include "picture_files.h"

#include <cctype>

#include "formats/png_file.h"
#include "formats/pnm_file.h"
#include "formats/unpacked_picture.h"

PictureFile PictureFileFromWord(const std::string& word) {
    std::string w;
    for (char c : word) w += char(std::tolower(static_cast<unsigned char>(c)));
    if (w == "png") return PictureFile::kPng;
    if (w == "pbm") return PictureFile::kPbm;
    if (w == "pgm") return PictureFile::kPgm;
    if (w == "pnm") return PictureFile::kPnm;
    if (w == "pam") return PictureFile::kPam;
    return PictureFile::kNone;
}

PictureFile PictureFileFromName(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    // A dot followed later by a slash belongs to a folder name, as in "dir.v2/picture", so such a
    // name has no extension.
    if (dot == std::string::npos || fileName.find('/', dot) != std::string::npos) return PictureFile::kNone;
    return PictureFileFromWord(fileName.substr(dot + 1));
}

bool WritePictureFile(PictureFile kind, const std::string& target, HGLOBAL dib, std::string& why) {
    UnpackedPicture picture;
    if (!UnpackDib(dib, picture, why)) return false;
    switch (kind) {
        case PictureFile::kPng: return WritePngFile(target.c_str(), picture, why);
        case PictureFile::kPbm: return WritePnmFile(target.c_str(), picture, PnmKind::kBitmap, why);
        case PictureFile::kPgm: return WritePnmFile(target.c_str(), picture, PnmKind::kGray, why);
        case PictureFile::kPnm: return WritePnmFile(target.c_str(), picture, PnmKind::kAny, why);
        case PictureFile::kPam: return WritePnmFile(target.c_str(), picture, PnmKind::kPam, why);
        case PictureFile::kNone: break;
    }
    // Reached for kNone and for any value outside the enum.
    why = "no output format";
    return false;
}
