// Writes the bitmap fonts the display uses as a C++ source: for each font, its metrics and the rows of
// every glyph of Latin-1 from the space on, read from X bitmap font files (PCF, gzipped or not) through FreeType.
//   make_font_tables OUT.cpp NAME FACE FILE HEIGHT [NAME FACE FILE HEIGHT ...]
// NAME is the table's C++ name (kNAME), FACE the face name the program knows it by.
// HEIGHT is the cell height the font is given; rows the face lacks are added above it as internal leading.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct GlyphOut {
    int advance = 0, left = 0, width = 0;
    std::vector<uint32_t> rows;  // cell rows, bit 31 = column `left`
};

bool fail(const std::string& what) {
    std::fprintf(stderr, "make_font_tables: %s\n", what.c_str());
    return false;
}

// The open box shown for codes the face lacks: as wide as "n", from the height of "x" to the baseline.
GlyphOut box(FT_Face face, int baseline, int height) {
    GlyphOut o;
    int top = baseline - 7;
    if (!FT_Load_Char(face, 'x', FT_LOAD_DEFAULT)) top = baseline - face->glyph->bitmap_top;
    int advance = 6;
    if (!FT_Load_Char(face, 'n', FT_LOAD_DEFAULT)) advance = int(face->glyph->advance.x >> 6);
    o.advance = advance;
    o.left = 1;
    o.width = std::max(2, advance - 2);
    o.rows.assign(size_t(height), 0);
    uint32_t full = ~0u << (32 - o.width), sides = 0x80000000u | (0x80000000u >> (o.width - 1));
    for (int y = std::max(0, top); y < baseline && y < height; ++y) o.rows[size_t(y)] = y == top || y == baseline - 1 ? full : sides;
    return o;
}

bool emitFont(FT_Library lib, const std::string& name, const std::string& faceName, const std::string& file, int height, std::ostream& out) {
    FT_Face face;
    if (FT_New_Face(lib, file.c_str(), 0, &face)) return fail("cannot read " + file);
    if (face->num_fixed_sizes < 1 || FT_Select_Size(face, 0)) return fail(file + " has no bitmap strike");
    int ascent = int(face->size->metrics.ascender >> 6);
    int descent = int(-(face->size->metrics.descender >> 6));
    int pixelSize = int((face->available_sizes[0].y_ppem + 32) >> 6);
    if (ascent + descent > height) return fail(file + " is taller than " + std::to_string(height));
    int pad = height - (ascent + descent);
    bool bold = face->style_flags & FT_STYLE_FLAG_BOLD;
    std::vector<GlyphOut> glyphs;
    for (int code = 32; code <= 255; ++code) {
        FT_UInt index = FT_Get_Char_Index(face, FT_ULong(code));
        if (index == 0 || (code >= 127 && code < 160)) {
            glyphs.push_back(box(face, pad + ascent, height));
            continue;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
            return fail(file + ": character " + std::to_string(code) + " does not load");
        const FT_GlyphSlot g = face->glyph;
        GlyphOut o;
        o.advance = int(g->advance.x >> 6);
        o.left = g->bitmap_left;
        o.width = int(g->bitmap.width);
        if (o.width > 32) return fail(file + ": glyph wider than 32 pixels");
        o.rows.assign(size_t(height), 0);
        for (int r = 0; r < int(g->bitmap.rows); ++r) {
            int y = pad + ascent - g->bitmap_top + r;
            if (y < 0 || y >= height) continue;
            const unsigned char* src = g->bitmap.buffer + r * g->bitmap.pitch;
            uint32_t bits = 0;
            for (int c = 0; c < o.width; ++c)
                if (src[c / 8] & (0x80 >> (c % 8))) bits |= 0x80000000u >> c;
            o.rows[size_t(y)] = bits;
        }
        glyphs.push_back(o);
    }
    int xWidth = glyphs['x' - 32].advance, maxWidth = 0;
    for (const GlyphOut& g : glyphs) maxWidth = std::max(maxWidth, g.advance);
    out << "\nconst uint32_t k" << name << "Rows[] = {\n";
    for (const GlyphOut& g : glyphs) {
        out << "   ";
        for (uint32_t r : g.rows) out << " 0x" << std::hex << r << std::dec << "u,";
        out << "\n";
    }
    out << "};\n\nconst FontGlyph k" << name << "Glyphs[] = {\n";
    for (size_t i = 0; i < glyphs.size(); ++i)
        out << "    {" << glyphs[i].advance << ", " << glyphs[i].left << ", " << glyphs[i].width << ", "
            << i * size_t(height) << "},\n";
    out << "};\n\nextern const BitmapFont k" << name << " = {\"" << faceName << "\", " << height << ", "
        << pad + ascent << ", " << height - pixelSize << ", " << xWidth << ", " << maxWidth << ", "
        << (bold ? 700 : 400) << ", false, k" << name << "Glyphs, k" << name << "Rows};\n";
    FT_Done_Face(face);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6 || (argc - 2) % 4) {
        std::fprintf(stderr, "usage: make_font_tables OUT.cpp NAME FACE FILE HEIGHT [NAME FACE FILE HEIGHT ...]\n");
        return 2;
    }
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) return fail("FreeType did not start"), 1;
    std::ostringstream out;
    out << "// Made by make_font_tables from X bitmap font files; do not edit.\n#include \"font.h\"\n\n"
           "namespace gdi {\n";
    for (int i = 2; i + 3 < argc; i += 4)
        if (!emitFont(lib, argv[i], argv[i + 1], argv[i + 2], std::stoi(argv[i + 3]), out)) return 1;
    out << "\n}  // namespace gdi\n";
    FT_Done_FreeType(lib);
    std::ofstream file(argv[1], std::ios::binary);
    file << out.str();
    return file.good() ? 0 : 1;
}
