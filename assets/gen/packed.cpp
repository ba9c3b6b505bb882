/*
 * Turns an Image into a compact PNG. reducedToDisplay first trims each channel to the display's
 * bits. encodePackedPng then builds a palette in order of first use, and falls back to 8-bit RGB
 * once a 257th colour shows up. Pixel rows go through filtered, which puts a filter byte before
 * each row, and through deflated, which compresses them with zlib at level 9; for palettes, both
 * the all-zero filter and the per-row best filter are compressed and the smaller is kept. chunk
 * frames IHDR, the optional PLTE, IDAT and IEND, each with its length and a CRC.
 */
#include "packed.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

void put32be(std::vector<uint8_t>& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// The length counts only the data. The CRC starts at `start`, so it covers the four type bytes and
// the data but not the length field.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32be(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32be(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// Predicts from the left byte (a), the byte above (b) and the upper-left byte (c), choosing
// whichever is closest to a + b - c; ties go to a, then to b. For a=10, b=20, c=15: p=15, pa=5,
// pb=5, pc=0, so c wins.
int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Rows of `bpp` bytes a pixel, each behind the filter byte that makes its sum of
// magnitudes smallest (or filter 0 for all rows, for palettes).
std::vector<uint8_t> filtered(const std::vector<uint8_t>& raw, size_t rowBytes, int rows, int bpp,
                              bool adaptive) {
    std::vector<uint8_t> out;
    out.reserve((rowBytes + 1) * rows);
    std::vector<uint8_t> zero(rowBytes, 0), line(rowBytes), best(rowBytes);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* cur = raw.data() + y * rowBytes;
        const uint8_t* up = y > 0 ? raw.data() + (y - 1) * rowBytes : zero.data();
        int bestType = 0;
        long bestSum = -1;
        // Non-adaptive calls try only type 0, which leaves the bytes unchanged.
        for (int type = 0; type < (adaptive ? 5 : 1); ++type) {
            long sum = 0;
            for (size_t x = 0; x < rowBytes; ++x) {
                // Bytes left of the first pixel count as zero, and so does the row above the first
                // row, through the `zero` buffer.
                const int a = x >= static_cast<size_t>(bpp) ? cur[x - bpp] : 0;
                const int b = up[x];
                const int c = x >= static_cast<size_t>(bpp) ? up[x - bpp] : 0;
                int pred = 0;
                switch (type) {
                    case 1: pred = a; break;
                    case 2: pred = b; break;
                    // The average rounds down: a=3, b=4 predicts 3.
                    case 3: pred = (a + b) / 2; break;
                    case 4: pred = paeth(a, b, c); break;
                }
                line[x] = static_cast<uint8_t>(cur[x] - pred);
                // Each byte is scored as the magnitude of a signed value, so 250 counts as 6 and
                // 128 counts as 128; rows whose residues sit near zero in either direction score
                // low.
                sum += line[x] < 128 ? line[x] : 256 - line[x];
            }
            // Only a strictly smaller sum wins, so on a tie the lower filter type stays. The swap
            // keeps the winner in `best` without copying; `line` is fully rewritten on the next
            // pass.
            if (bestSum < 0 || sum < bestSum) {
                bestSum = sum;
                bestType = type;
                best.swap(line);
            }
        }
        out.push_back(static_cast<uint8_t>(bestType));
        out.insert(out.end(), best.begin(), best.end());
    }
    return out;
}

std::vector<uint8_t> deflated(const std::vector<uint8_t>& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    // On failure the whole process exits with status 1 instead of returning.
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9) != Z_OK) {
        std::fprintf(stderr, "walzenritt_assetgen: zlib failed\n");
        std::exit(1);
    }
    // compressBound only reserves room for the worst case, so the buffer is shrunk to the bytes
    // actually written.
    out.resize(size);
    return out;
}

}  // namespace

Image reducedToDisplay(const Image& img) {
    Image out = img;
    // Keeps the top 5 bits of red and blue and the top 6 of green. Red 203 (0xCB) becomes 200
    // (0xC8), and green 255 becomes 252.
    for (Rgb& p : out.px) p = Rgb{static_cast<uint8_t>(p.r & 0xF8), static_cast<uint8_t>(p.g & 0xFC),
                                  static_cast<uint8_t>(p.b & 0xF8)};
    return out;
}

std::vector<uint8_t> encodePackedPng(const Image& source) {
    const Image img = reducedToDisplay(source);
    std::map<uint32_t, uint8_t> index;  // colour -> palette entry, in order of first use
    std::vector<uint8_t> palette, raw;
    for (const Rgb& p : img.px) {
        // Packs the colour into one 24-bit key. The map is ordered by key, but its values are
        // indices in order of first use, matching the order in which PLTE entries are appended
        // below.
        const uint32_t key = (uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | p.b;
        auto it = index.find(key);
        if (it == index.end()) {
            // A 257th distinct colour stops the scan early. raw then ends up shorter than the
            // pixel list, and the RGB path is taken.
            if (index.size() == 256) break;
            it = index.emplace(key, static_cast<uint8_t>(index.size())).first;
            palette.insert(palette.end(), {p.r, p.g, p.b});
        }
        raw.push_back(it->second);
    }
    // Exactly 256 colours still fit, because the break only happens when a new colour arrives
    // while the map already holds 256.
    const bool indexed = raw.size() == img.px.size();
    std::vector<uint8_t> idat;
    if (indexed) {
        // Palette indices filter poorly; both ways are tried.
        const std::vector<uint8_t> plain = deflated(filtered(raw, img.w, img.h, 1, false));
        const std::vector<uint8_t> adaptive = deflated(filtered(raw, img.w, img.h, 1, true));
        // When both results have the same size, the plain filtering is kept.
        idat = plain.size() <= adaptive.size() ? plain : adaptive;
    } else {
        // raw is rebuilt as r, g, b bytes per pixel, so each row is w*3 bytes with 3 bytes to a
        // pixel.
        raw.clear();
        for (const Rgb& p : img.px) raw.insert(raw.end(), {p.r, p.g, p.b});
        idat = deflated(filtered(raw, static_cast<size_t>(img.w) * 3, img.h, 3, true));
    }

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32be(ihdr, static_cast<uint32_t>(img.w));
    put32be(ihdr, static_cast<uint32_t>(img.h));
    // Bit depth 8, colour type 3 (palette) or 2 (RGB), then compression, filter and interlace
    // methods all 0.
    ihdr.insert(ihdr.end(), {8, static_cast<uint8_t>(indexed ? 3 : 2), 0, 0, 0});
    chunk(out, "IHDR", ihdr);
    if (indexed) chunk(out, "PLTE", palette);
    chunk(out, "IDAT", idat);
    chunk(out, "IEND", {});
    return out;
}
