/*
 * Decodes a BMP file held wholly in memory into a JUCE RGB image. It reads little-endian header
 * fields and rejects any image it cannot draw, or whose rows or palette would lie outside the
 * file. It then copies each pixel, through the palette for 8-bit images.
 */
#include "TBitmapFile.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace ostrel {

namespace {

uint32_t u32(const std::vector<uint8_t>& d, size_t at)
{
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}
uint16_t u16(const std::vector<uint8_t>& d, size_t at) { return uint16_t(d[at] | d[at + 1] << 8); }

} // namespace

juce::Image loadBitmapFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 54 bytes cover every header field read below; the last, at 46, ends at 50.
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return {};
    const uint32_t pixels = u32(d, 10), headerSize = u32(d, 14);
    const int32_t width = int32_t(u32(d, 18)), rawHeight = int32_t(u32(d, 22));
    const uint16_t bits = u16(d, 28);
    const uint32_t compression = u32(d, 30);
    const bool bottomUp = rawHeight > 0;
    // A negative height marks top-down rows. Widening to 64 bits before negating keeps the most
    // negative value from overflowing.
    const int64_t height = bottomUp ? rawHeight : -int64_t(rawHeight);
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192 || compression != 0) return {};
    if (bits != 8 && bits != 24 && bits != 32) return {};
    // Rows are padded to 4 bytes: width 3 at 24 bits takes 9 bytes, stored as 12.
    const size_t stride = (size_t(width) * bits / 8 + 3) & ~size_t(3);
    if (pixels > d.size() || d.size() - pixels < stride * size_t(height)) return {};
    const size_t palette = 14 + headerSize;
    // A stated colour count of 0 means a full 256-entry palette.
    uint32_t colours = bits == 8 ? (u32(d, 46) ? u32(d, 46) : 256) : 0;
    if (bits == 8 && (colours > 256 || palette + colours * 4 > pixels)) return {};

    juce::Image image(juce::Image::RGB, width, int(height), false);
    juce::Image::BitmapData out(image, juce::Image::BitmapData::writeOnly);
    for (int64_t y = 0; y < height; ++y) {
        // Bottom-up files store the lowest row first, so output row y reads file row height - 1 -
        // y.
        const uint8_t* row = d.data() + pixels + stride * size_t(bottomUp ? height - 1 - y : y);
        for (int x = 0; x < width; ++x) {
            uint8_t b, g, r;
            if (bits == 8) {
                const uint8_t index = row[x];
                // An index beyond the palette makes the whole image invalid.
                if (index >= colours) return {};
                const uint8_t* p = d.data() + palette + index * 4u;
                b = p[0], g = p[1], r = p[2];
            } else {
                const uint8_t* p = row + size_t(x) * (bits / 8);
                // Pixels store blue, green, red; the fourth byte of a 32-bit pixel is ignored.
                b = p[0], g = p[1], r = p[2];
            }
            out.setPixelColour(x, int(y), juce::Colour(r, g, b));
        }
    }
    return image;
}

} // namespace ostrel
