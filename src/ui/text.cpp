// Text measuring, drawing and wrapping with formatting codes. A code is the section sign (bytes
// C2 A7) and one more byte inside the same line: 0-9 and a-f pick a colour and end bold, "r"
// returns to the text's own colour and bold, "l" starts bold; the three bytes are never drawn.
#include <algorithm>
#include <cmath>

#include "ui/ui.h"
#include "ui/utf8.h"

namespace launcher {
namespace {

// Indexed by the value colourCode returns, as 0xRRGGBB without alpha; drawText shifts a colour up
// and adds the alpha of the text being drawn.
constexpr std::uint32_t codeColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xFFAA00, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The code letter at pos, or 0 when no code starts there.
char codeAt(std::string_view line, std::size_t pos) {
    // All three bytes must lie inside the line, so a section sign at its very end is no code and
    // is handled as an ordinary character.
    if (pos + 2 < line.size() && static_cast<std::uint8_t>(line[pos]) == 0xC2 &&
        static_cast<std::uint8_t>(line[pos + 1]) == 0xA7) {
        const char c = line[pos + 2];
        // Capitals are folded, so "L" works like "l". A zero byte is returned as 1, because 0
        // would tell the caller that no code starts here.
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : (c == 0 ? '\x01' : c);
    }
    return 0;
}

// Expects the letter already in lower case, as codeAt returns it; -1 means the code is not a
// colour.
int colourCode(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Sum of a line's advances in font pixels, bold adding one per glyph.
int lineAdvance(const Font& font, std::string_view line, bool styleBold) {
    int sum = 0;
    bool bold = styleBold;
    std::size_t pos = 0;
    while (pos < line.size()) {
        if (const char code = codeAt(line, pos)) {
            if (colourCode(code) >= 0)
                bold = false;
            else if (code == 'r')
                bold = styleBold;
            else if (code == 'l')
                bold = true;
            // An unknown code changes nothing, but its three bytes are skipped all the same and
            // take no width.
            pos += 3;
            continue;
        }
        // nextCodePoint moves pos past the character it reads, which is what carries the loop
        // forward.
        sum += font.glyph(nextCodePoint(line, pos)).advance + (bold ? 1 : 0);
    }
    return sum;
}

float lineWidth(const Font& font, std::string_view line, const TextStyle& style) {
    const int sum = lineAdvance(font, line, style.bold);
    // The last glyph's advance includes one font pixel of spacing that is not part of the visible
    // width: a sum of 12 at scale 2 gives 22.
    return sum >= 2 ? static_cast<float>((sum - 1) * style.scale) : 0.0f;
}

// Calls fn at least once: empty text is one empty line, and a final line break adds another.
template <typename Fn>
void forEachLine(std::string_view text, Fn&& fn) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        fn(text.substr(start,
                       end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

// Divides the colour channels by four and keeps the alpha, so 0xFF8040FF becomes 0x3F2010FF and a
// shadow fades along with its text.
std::uint32_t darken(std::uint32_t colour) {
    const std::uint32_t r = (colour >> 24) / 4;
    const std::uint32_t g = ((colour >> 16) & 0xFF) / 4;
    const std::uint32_t b = ((colour >> 8) & 0xFF) / 4;
    return (r << 24) | (g << 16) | (b << 8) | (colour & 0xFF);
}

// The codes that keep applying after the end of a line: its last colour code and every code
// after it; a reset drops everything before it.
std::string carriedCodes(std::string_view line) {
    std::string carried;
    std::size_t pos = 0;
    while (pos < line.size()) {
        // A colour replaces everything gathered because it also ends bold: "l" then "c" carries
        // only "c", while "c" then "l" carries both.
        if (const char code = codeAt(line, pos)) {
            if (colourCode(code) >= 0)
                carried.assign(line.substr(pos, 3));
            else if (code == 'r')
                carried.clear();
            else
                carried.append(line.substr(pos, 3));
            pos += 3;
        } else {
            // Single byte steps are enough here, since C2 cannot occur as a later byte of a UTF-8
            // character.
            ++pos;
        }
    }
    return carried;
}

}  // namespace

// Gives the width of the widest line. Each line is measured with the style's own bold at its
// start, as codes do not reach past a line break.
float Ui::measureText(std::string_view text, const TextStyle& style) const {
    float widest = 0;
    forEachLine(text, [&](std::string_view line) {
        widest = std::max(widest, lineWidth(font, line, style));
    });
    return widest;
}

float Ui::drawText(float x, float y, std::string_view text, std::uint32_t colour,
                   const TextStyle& style) {
    // Invisible text still returns its width, so a layout that depends on it does not change, but
    // it is left out of textRecord.
    if ((colour & 0xFF) == 0 || renderer == nullptr) return measureText(text, style);
    // Screen pixels per font pixel: a guiScale of 3 with a style scale of 2 gives 6.
    const int d = guiScale * style.scale;
    const int top = roundUnits(static_cast<double>(guiScale) * y);
    const std::uint32_t alpha = colour & 0xFF;
    float widest = 0;
    int lineIndex = 0;
    forEachLine(text, [&](std::string_view line) {
        const float w = lineWidth(font, line, style);
        widest = std::max(widest, w);
        float left = x;
        if (style.align == TextAlign::centre)
            left = x - w / 2;
        else if (style.align == TextAlign::right)
            left = x - w;
        // Only the start of a line is rounded. From there the pen moves in whole pixels, which
        // keeps the glyph spacing even.
        const int px = roundUnits(static_cast<double>(guiScale) * left);
        const int py = top + lineIndex * static_cast<int>(font.lineHeight) * d;
        // The shadow of the whole line is drawn first, one font pixel right and down, so that no
        // glyph's shadow covers its neighbour. Without a shadow the loop starts at the second
        // pass. Colour, bold and pen start afresh in each pass, so both follow the same codes.
        for (int pass = style.shadow ? 0 : 1; pass < 2; ++pass) {
            const bool shadow = pass == 0;
            const int offset = shadow ? d : 0;
            std::uint32_t current = shadow ? darken(colour) : colour;
            bool bold = style.bold;
            int pen = px + offset;
            std::size_t pos = 0;
            while (pos < line.size()) {
                if (const char code = codeAt(line, pos)) {
                    const int index = colourCode(code);
                    if (index >= 0) {
                        current = (codeColours[index] << 8) | alpha;
                        if (shadow) current = darken(current);
                        bold = false;
                    } else if (code == 'r') {
                        current = shadow ? darken(colour) : colour;
                        bold = style.bold;
                    } else if (code == 'l') {
                        bold = true;
                    }
                    pos += 3;
                    continue;
                }
                const Glyph& g = font.glyph(nextCodePoint(line, pos));
                // A glyph without a place in the atlas paints nothing but still moves the pen by
                // its advance.
                if (g.atlasIndex >= 0 && g.atlasIndex < static_cast<int>(atlas.placements.size())) {
                    const AtlasPlacement& a = atlas.placements[g.atlasIndex];
                    const auto gx = static_cast<float>(pen + g.xOffset * d);
                    const auto gy = static_cast<float>(py + offset + g.yOffset * d);
                    const auto gw = static_cast<float>(g.width * d);
                    const auto gh = static_cast<float>(g.height * d);
                    renderer->addQuad(gx, gy, gw, gh, a.uMin, a.vMin, a.uMax, a.vMax, current);
                    // Bold is the same glyph drawn again one font pixel to the right. The extra
                    // pixel of advance below must match the one in lineAdvance, or centred and
                    // right-aligned text would be placed wrongly.
                    if (bold) {
                        renderer->addQuad(gx + d, gy, gw, gh, a.uMin, a.vMin, a.uMax, a.vMax,
                                          current);
                    }
                }
                pen += (g.advance + (bold ? 1 : 0)) * d;
            }
        }
        ++lineIndex;
    });
    // One record covers the whole block, in units rather than pixels: left comes from the widest
    // line, and lineIndex now holds the number of lines.
    if (textRecord != nullptr) {
        float left = x;
        if (style.align == TextAlign::centre)
            left = x - widest / 2;
        else if (style.align == TextAlign::right)
            left = x - widest;
        const auto h = static_cast<float>(lineIndex * font.lineHeight * style.scale);
        textRecord->push_back({std::string(text), left, y, widest, h, colour,
                               clipStack.empty() ? PixelRect{} : clipStack.back()});
    }
    return widest;
}

// Fills each line with as many words as fit. A word wider than maxWidth is not split but gets a
// line of its own and sticks out.
std::string Ui::wrapText(std::string_view text, float maxWidth, const TextStyle& style) const {
    std::string out;
    std::string line;
    std::size_t pos = 0;
    while (true) {
        const std::size_t sep = text.find_first_of(" \n", pos);
        const std::string_view word =
            text.substr(pos, sep == std::string_view::npos ? std::string_view::npos : sep - pos);
        std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
        // The whole candidate is measured rather than the new word alone, because a bold code
        // earlier in the line widens what follows. The check for an empty line keeps a long first
        // word from causing an empty row.
        if (!line.empty() && measureText(candidate, style) > maxWidth) {
            out += line;
            out += '\n';
            // Drawing restarts the formatting on every line, so the codes still in force are
            // repeated in front of the word that moves down.
            line = carriedCodes(line) + std::string(word);
        } else {
            line = std::move(candidate);
        }
        if (sep == std::string_view::npos) break;
        if (text[sep] == '\n') {
            out += line;
            out += '\n';
            // A break from the text itself carries no codes over, so the next line begins in the
            // text's own style.
            line.clear();
        }
        pos = sep + 1;
    }
    out += line;
    return out;
}

}  // namespace launcher
