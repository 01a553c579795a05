#include "edit_hooks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <sstream>
#include <vector>

#include "dib_builder.h"
#include "dialogs/file_dialog.h"
#include "formats/bitmap_file.h"
#include "image/packed_dib.h"
#include "platform_control.h"
#include "shell/document.h"

namespace {

std::vector<int> SplitNumbers(const std::string& text) {
    std::vector<int> out;
    std::stringstream s(text);
    std::string item;
    while (std::getline(s, item, ',')) out.push_back(std::atoi(item.c_str()));
    return out;
}

// One run a pixel value long, as bitmap files with RLE8 rows hold them.
std::vector<BYTE> Rle8(const std::vector<BYTE>& values, int width, int height) {
    std::vector<BYTE> out;
    for (int r = 0; r < height; ++r) {
        const BYTE* row = values.data() + size_t(r) * size_t(width);
        for (int x = 0; x < width;) {
            int n = 1;
            while (x + n < width && n < 255 && row[x + n] == row[x]) ++n;
            out.push_back(BYTE(n));
            out.push_back(row[x]);
            x += n;
        }
        out.push_back(0);
        out.push_back(r == height - 1 ? 1 : 0);
    }
    return out;
}

// "hook picture NAME W H BITS [rgb|rle8] [grays V,V,... | colors RRGGBB,...]": writes a bitmap file that
// shows which way up it is (a bright triangle in the top left corner) over colour bands; with a list of
// colours, vertical stripes of those colours and nothing else.
bool PictureHook(const std::string& folder, const std::vector<std::string>& args, std::string& output) {
    output = "hook picture NAME W H BITS [rgb|rle8] [grays V,V,... | colors RRGGBB,...]";
    if (args.size() < 4) return false;
    const int w = std::atoi(args[1].c_str()), h = std::atoi(args[2].c_str()), bits = std::atoi(args[3].c_str());
    bool rle = false;
    std::vector<RGBQUAD> stripes;
    for (size_t i = 4; i < args.size(); ++i) {
        if (args[i] == "rle8") {
            rle = true;
        } else if (args[i] == "grays" && i + 1 < args.size()) {
            for (int v : SplitNumbers(args[++i])) stripes.push_back(RGBQUAD{BYTE(v), BYTE(v), BYTE(v), 0});
        } else if (args[i] == "colors" && i + 1 < args.size()) {
            std::stringstream list(args[++i]);
            std::string item;
            while (std::getline(list, item, ',')) {
                unsigned long c = std::strtoul(item.c_str(), nullptr, 16);
                stripes.push_back(RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0});
            }
        } else if (args[i] != "rgb") {
            return false;
        }
    }
    if (w < 1 || h < 1 || w > 32767 || h > 32767 || (bits != 1 && bits != 4 && bits != 8 && bits != 24)) return false;
    if (rle && bits != 8) return false;

    const int n = bits == 24 ? 0 : !stripes.empty() ? int(stripes.size()) : bits == 1 ? 2 : bits == 4 ? 16 : 64;
    if (n > (1 << (bits == 24 ? 8 : bits))) return false;
    std::vector<RGBQUAD> table(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (!stripes.empty()) {
            table[size_t(i)] = stripes[size_t(i)];
        } else {
            int t = n > 1 ? i * 255 / (n - 1) : 0;
            table[size_t(i)] = RGBQUAD{BYTE(255 - t), BYTE((t * 3) % 256), BYTE(t), 0};
        }
    }
    auto index = [&](int x, int y) -> int {
        if (!stripes.empty()) return x * n / w;
        if (x + y < std::min(w, h) / 3) return n - 1;
        if (n == 2) return (x / 8 + y / 8) & 1;
        return (x * (n - 1) / w + y * 3 / h) % (n - 1);
    };

    const DWORD stride = RowStride(DWORD(w), DWORD(bits));
    std::vector<BYTE> pixels(size_t(stride) * size_t(h), 0);
    std::vector<BYTE> values(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        BYTE* row = pixels.data() + size_t(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            if (bits == 24) {
                bool mark = x + y < std::min(w, h) / 3;
                row[3 * x] = mark ? 255 : 128;
                row[3 * x + 1] = mark ? 255 : BYTE(y * 255 / h);
                row[3 * x + 2] = mark ? 255 : BYTE(x * 255 / w);
                continue;
            }
            int v = index(x, y);
            values[size_t(h - 1 - y) * size_t(w) + size_t(x)] = BYTE(v);
            if (bits == 8) row[x] = BYTE(v);
            else if (bits == 4) row[x / 2] = BYTE(row[x / 2] | (x & 1 ? v : v << 4));
            else row[x / 8] = BYTE(row[x / 8] | (v << (7 - x % 8)));
        }
    }
    if (rle) pixels = Rle8(values, w, h);

    BITMAPINFOHEADER hdr = testsupport::DibHeader(w, h, bits, rle ? BI_RLE8 : BI_RGB, DWORD(n));
    hdr.biSizeImage = DWORD(pixels.size());
    HGLOBAL block = testsupport::PackDib(hdr, table, pixels);
    const std::string path = folder + "/" + args[0];
    BOOL written = WriteBmpFile(path.c_str(), block);
    GlobalFree(block);
    output = "cannot write " + args[0];
    if (!written || !PlatformSetCurrentDirectory(folder)) return false;
    output.clear();
    return true;
}

// "hook colors [N]": the first N (16) entries of the picture's colour table, red,green,blue each.
bool ColorsHook(const std::vector<std::string>& args, std::string& output) {
    int limit = args.empty() ? 16 : std::atoi(args[0].c_str());
    if (!ImageDib) {
        output = "colors: no picture in memory";
        return true;
    }
    auto* p = static_cast<const BYTE*>(GlobalLock(ImageDib));
    int n = int(ColorCount(p));
    std::ostringstream s;
    s << "colors (" << n << "):";
    if (n == 0) s << " none";
    const auto* table = reinterpret_cast<const RGBQUAD*>(p + 40);
    for (int i = 0; i < n && i < limit; ++i)
        s << " " << int(table[i].rgbRed) << "," << int(table[i].rgbGreen) << "," << int(table[i].rgbBlue);
    GlobalUnlock(ImageDib);
    output = s.str();
    return true;
}

// "hook channels MASK": the channels the colour dialog would choose (1 blue, 2 green, 4 red).
bool ChannelsHook(const std::vector<std::string>& args, std::string& output) {
    if (args.size() != 1) {
        output = "hook channels MASK";
        return false;
    }
    AdjustChannels = int16_t(std::atoi(args[0].c_str()));
    return true;
}

// "hook folder NAME": makes the folder NAME in the script's folder.
bool FolderHook(const std::string& folder, const std::vector<std::string>& args, std::string& output) {
    output = "hook folder NAME";
    if (args.size() != 1) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder + "/" + args[0], ec);
    output = ec ? "cannot make " + args[0] : "";
    return !ec;
}

// "hook files [FOLDER]": the files of the script's folder (or of FOLDER in it) as the host names them, with
// their sizes and what their first bytes say they hold.
bool FilesHook(const std::string& folder, const std::vector<std::string>& args, std::string& output) {
    std::string where = folder + (args.empty() ? "" : "/" + args[0]);
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::directory_iterator(where)) {
        if (!entry.is_regular_file()) continue;
        char magic[3] = {};
        std::ifstream(entry.path(), std::ios::binary).read(magic, 3);
        std::string kind = std::string(magic, 3) == "GIF" ? "GIF" : std::string(magic, 2) == "BM" ? "BMP"
                           : magic[0] == 0x0A                  ? "PCX"
                                                               : "other";
        lines.push_back(entry.path().filename().string() + " " + std::to_string(entry.file_size()) + " bytes " + kind);
    }
    std::sort(lines.begin(), lines.end());
    output = "files:";
    for (const std::string& line : lines) output += "\n  " + line;
    return true;
}

// "hook copies NAME COUNT": COUNT copies of the file NAME in the script's folder, named after it with a
// four-digit number before the extension ("Slide.bmp" gives "Slide 0001.bmp", ...).
bool CopiesHook(const std::string& folder, const std::vector<std::string>& args, std::string& output) {
    output = "hook copies NAME COUNT";
    if (args.size() != 2) return false;
    const std::filesystem::path source = folder + "/" + args[0];
    const int count = std::atoi(args[1].c_str());
    std::error_code ec;
    for (int i = 1; i <= count && !ec; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, " %04d", i);
        std::filesystem::path copy = source.parent_path() / (source.stem().string() + number + source.extension().string());
        std::filesystem::copy_file(source, copy, ec);
    }
    output = ec ? "cannot copy " + args[0] : "";
    return !ec;
}

// "hook chosen": the names the last file dialog handed over together: how many, the first and the last.
bool ChosenHook(const std::vector<std::string>&, std::string& output) {
    const std::vector<std::string>& names = FileDialogList();
    output = "chosen: " + std::to_string(names.size()) + " names";
    if (!names.empty()) output += ", first \"" + names.front() + "\", last \"" + names.back() + "\"";
    return true;
}

}  // namespace

void RegisterEditHooks(ScriptOptions& options, const std::string& folder) {
    options.hooks["picture"] = [folder](const std::vector<std::string>& args, std::string& output) {
        return PictureHook(folder, args, output);
    };
    options.hooks["folder"] = [folder](const std::vector<std::string>& args, std::string& output) {
        return FolderHook(folder, args, output);
    };
    options.hooks["files"] = [folder](const std::vector<std::string>& args, std::string& output) {
        return FilesHook(folder, args, output);
    };
    options.hooks["copies"] = [folder](const std::vector<std::string>& args, std::string& output) {
        return CopiesHook(folder, args, output);
    };
    options.hooks["chosen"] = ChosenHook;
    options.hooks["colors"] = ColorsHook;
    options.hooks["channels"] = ChannelsHook;
}
