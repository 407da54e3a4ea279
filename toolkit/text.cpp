/*
 * Draws text in monochrome with FreeType, using one font file found through fontconfig on first
 * use and kept in a single static LoadedFont. drawText asks faceAtHeight for the face at a pixel
 * height derived from points. faceAtHeight finds the file, creates the library and face once, and
 * resizes only when the height changes. glyphFor renders each code point from decodeUtf8 once per
 * height and caches it. drawText then clips each glyph's one-bit rows to the canvas, paints set
 * bits black and marks them in the drawn mask. releaseTextFonts frees everything and resets the
 * state, so the next call starts over.
 */
#include "toolkit/text.h"
#include "toolkit/toolkit_test_hooks.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace vextora {

namespace {

// A rendered glyph: its one-bit rows (pitch bytes each), placed as FreeType placed it.
struct Glyph {
    bool drawable = false; // loaded, and its bitmap is one bit per pixel
    int left = 0, top = 0;
    unsigned rows = 0, width = 0, pitch = 0;
    long long advance = 0; // whole pixels
    std::vector<unsigned char> bits;
};

struct LoadedFont {
    // searched is set even when the search finds nothing, so a missing font is looked for only
    // once until releaseTextFonts.
    bool searched = false;
    std::string file;
    int index = 0;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int pixelHeight = 0;
    // Rendering a glyph runs the font's hinting program; the same text is drawn again and again.
    std::map<std::pair<int, char32_t>, Glyph> glyphs; // by pixel height and code
};

LoadedFont& loadedFont()
{
    // There is one instance for the process, shared by every function here.
    static LoadedFont font;
    return font;
}

void findFontFile(LoadedFont& font)
{
    font.searched = true;
    // A configuration of our own: the desktop backend's toolkit shares the
    // process, and its fonts must not go when ours do.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) {
        FcConfigDestroy(config);
        return;
    }
    // Tried in this order: the toolkit's face, then the desktop's sans-serif.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("MS Sans Serif"));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        FcChar8* file = nullptr;
        // When no font matches, file stays empty and faceAtHeight returns nullptr for every
        // height.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            font.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &font.index);
        FcPatternDestroy(match);
    }
    // The path was copied into font.file before the match was destroyed, because the string
    // belongs to the match.
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
}

FT_Face faceAtHeight(int pixelHeight)
{
    LoadedFont& font = loadedFont();
    if (!font.searched)
        findFontFile(font);
    // Heights below 1 draw nothing; any ppi under 9 gives 8 * 8 / 72 = 0.
    if (font.file.empty() || pixelHeight < 1)
        return nullptr;
    if (!font.library && FT_Init_FreeType(&font.library) != 0) {
        font.library = nullptr;
        return nullptr;
    }
    if (!font.face && FT_New_Face(font.library, font.file.c_str(), font.index, &font.face) != 0) {
        font.face = nullptr;
        return nullptr;
    }
    // FT_Set_Pixel_Sizes runs only when the height changes. Glyphs are cached by height, so the
    // cache stays valid across changes.
    if (font.pixelHeight != pixelHeight) {
        if (FT_Set_Pixel_Sizes(font.face, 0, FT_UInt(pixelHeight)) != 0)
            return nullptr;
        font.pixelHeight = pixelHeight;
    }
    return font.face;
}

std::vector<char32_t> decodeUtf8(const std::string& text)
{
    std::vector<char32_t> codes;
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0xxxxxxx means one byte, 110xxxxx two, 1110xxxx three
        // and 11110xxx four. Any other byte, such as a stray continuation byte, gives 0.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1f : length == 3 ? lead & 0x0f : lead & 0x07;
        // A sequence that runs past the end or has a non-continuation byte is rejected, and its
        // lead byte alone becomes a Latin-1 code. For example, "\xC3\xA9" gives U+00E9, while
        // "\xC3A" gives 0xC3 and then 'A'.
        bool valid = length > 1 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xc0) == 0x80;
            code = (code << 6) | (next & 0x3f);
        }
        if (length == 1 || valid) {
            codes.push_back(code);
            i += size_t(length);
        } else {
            codes.push_back(lead);
            ++i;
        }
    }
    return codes;
}

// The glyph for `code` at the face's current height; nullptr when it doesn't load.
const Glyph* glyphFor(FT_Face face, char32_t code)
{
    LoadedFont& font = loadedFont();
    // Entries are keyed by height and code, and an existing entry, drawable or not, is returned
    // without rendering.
    auto [entry, added] = font.glyphs.try_emplace({ font.pixelHeight, code });
    if (!added)
        return &entry->second;
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) {
        font.glyphs.erase(entry); // tried again next time
        return nullptr;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    Glyph& glyph = entry->second;
    // advance.x is in 26.6 fixed point, and adding 32 rounds to the nearest pixel: 576 gives 9 and
    // 608 gives 10.
    glyph.advance = (slot->advance.x + 32) >> 6;
    // A bitmap that isn't one bit per pixel, or whose pitch isn't positive, leaves the glyph
    // undrawable, but it still advances the pen.
    if (bitmap.pitch > 0 && bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        glyph.drawable = true;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.rows = bitmap.rows;
        glyph.width = bitmap.width;
        glyph.pitch = unsigned(bitmap.pitch);
        glyph.bits.assign(bitmap.buffer, bitmap.buffer + size_t(bitmap.rows) * size_t(bitmap.pitch));
    }
    return &glyph;
}

} // namespace

RectBounds drawText(Canvas canvas, int x, int y, const std::string& text, int pixelsPerInch)
{
    // The height is 8 points at the given resolution, rounded down: 96 ppi gives 768 / 72 = 10
    // pixels.
    FT_Face face = faceAtHeight(8 * pixelsPerInch / 72);
    RectBounds area { 0, 0, 0, 0 };
    if (!face)
        return area;
    const DibBitmap& bitmap = *canvas.bitmap;
    // The ascender is in 26.6 fixed point, so the baseline lies that many whole pixels below y,
    // the top of the line.
    const long long baseline = (long long)y + (face->size->metrics.ascender >> 6);
    long long penX = x;
    for (char32_t code : decodeUtf8(text)) {
        const Glyph* glyph = glyphFor(face, code);
        if (!glyph)
            continue;
        // Positions are kept in long long so that large x values or many advances can't overflow
        // before clipping.
        const long long left = penX + glyph->left, top = baseline - glyph->top;
        penX += glyph->advance;
        if (!glyph->drawable)
            continue;
        // The glyph's rows and columns that fall on the canvas.
        const long long firstRow = std::max(0LL, -top), endRow = std::min<long long>(glyph->rows, bitmap.height - top);
        const long long firstColumn = std::max(0LL, -left), endColumn = std::min<long long>(glyph->width, bitmap.width - left);
        if (firstRow >= endRow || firstColumn >= endColumn)
            continue;
        // After clipping, x0 and y0 lie inside the bitmap, so the int casts and the row pointers
        // stay in range.
        const int x0 = int(left + firstColumn), y0 = int(top + firstRow);
        const int columns = int(endColumn - firstColumn);
        for (int row = 0; row < int(endRow - firstRow); ++row) {
            const unsigned char* bits = glyph->bits.data() + size_t(firstRow + row) * glyph->pitch;
            uint8_t* pixel = dibRow(bitmap, y0 + row) + 3 * size_t(x0);
            uint8_t* drawn = canvas.drawn ? canvas.drawn + size_t(y0 + row) * size_t(bitmap.width) + size_t(x0) : nullptr;
            for (int i = 0; i < columns; ++i) {
                const long long column = firstColumn + i;
                // Bit 7 of each byte is the leftmost pixel, so column 10 tests byte 1 with mask
                // 0x80 >> 2.
                if (!(bits[column >> 3] & (0x80 >> (column & 7))))
                    continue;
                pixel[3 * i] = pixel[3 * i + 1] = pixel[3 * i + 2] = 0; // black
                if (drawn)
                    drawn[i] = 1;
            }
        }
        // The result is the union of each drawn glyph's clipped box, not of its set pixels alone.
        area = unite(area, { x0, y0, x0 + columns, int(top + endRow) });
    }
    return area;
}

// Runs the fontconfig search if it hasn't run yet, without starting FreeType; the result is empty
// when no font matched.
std::string textFontFile()
{
    LoadedFont& font = loadedFont();
    if (!font.searched)
        findFontFile(font);
    return font.file;
}

void releaseTextFonts()
{
    LoadedFont& font = loadedFont();
    if (font.face)
        FT_Done_Face(font.face);
    if (font.library)
        FT_Done_FreeType(font.library);
    // Resetting the whole struct also clears searched and the glyph cache. The next call therefore
    // searches fontconfig again and renders every glyph afresh.
    font = LoadedFont {};
}

} // namespace vextora
