// walzenritt_assetgen <outdir>: writes every picture, the icon and every sound of the game.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "font.h"
#include "icon.h"
#include "image.h"
#include "packed.h"
#include "png.h"
#include "scenery.h"
#include "screens.h"
#include "sounds.h"
#include "vehicles.h"
#include "wave.h"

namespace {

// Joins dir and file with '/'. A failed write is reported on stderr and returns false, but the run
// goes on.
bool emit(const std::string& dir, const std::string& file, const std::vector<uint8_t>& bytes) {
    std::string path = dir + "/" + file;
    if (!writeFile(path, bytes)) {
        std::fprintf(stderr, "walzenritt_assetgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Each picture twice: the 24-bit BMP as drawn, and the PNG that the game embeds.
bool picture(const std::string& dir, const char* name, const Image& img) {
    // The BMP is written first and its result kept, so the PNG is still attempted after a BMP
    // failure; both writes must succeed.
    const bool bmp = emit(dir, std::string(name) + ".bmp", encodeBmp(img));
    return emit(dir, std::string(name) + ".png", encodePackedPng(img)) && bmp;
}

bool sound(const std::string& dir, const char* name, const Sound& s, WaveLayout layout) {
    return emit(dir, std::string(name) + ".wav", encodeWave(s, layout));
}

}  // namespace

int main(int argc, char** argv) {
    // Exit codes: 2 for wrong usage, 1 if any file failed, 0 otherwise.
    if (argc != 2) {
        std::fprintf(stderr, "usage: walzenritt_assetgen <outdir>\n");
        return 2;
    }
    const std::string dir = argv[1];
    // Used only for the timing printed at the end.
    const auto started = std::chrono::steady_clock::now();

    // The car sheet is built once because it is written as BMP_AUTO and is also the input of
    // makeFlatCarSheet.
    const Image cars = makeCarSheet();
    // Each line puts the call before `&& ok`, so every file is still attempted after an earlier
    // failure.
    bool ok = true;
    ok = picture(dir, "BMP_STARTUP", makeTitleScreen()) && ok;
    ok = picture(dir, "BMP_PANZER", makeTankHullSheet()) && ok;
    ok = picture(dir, "BMP_PANZERTURM", makeTankTurretSheet()) && ok;
    ok = picture(dir, "BMP_GRAS", makeGrassTile()) && ok;
    ok = picture(dir, "BMP_EXPLOSION", makeExplosionSheet()) && ok;
    ok = picture(dir, "BMP_MAUSZEIGER", makePointer()) && ok;
    ok = picture(dir, "BMP_TEXT", makeGlyphSheet()) && ok;
    ok = picture(dir, "BMP_AUTO", cars) && ok;
    ok = picture(dir, "BMP_PLATT", makeFlatCarSheet(cars)) && ok;
    ok = picture(dir, "BMP_TOPTIMELIST", makeBestTimesScreen()) && ok;
    ok = picture(dir, "BMP_PLATTAUTO", makeImage(90, 60, kWhite)) && ok;
    ok = picture(dir, "BMP_KRATER", makeCrater()) && ok;
    ok = picture(dir, "BMP_END", makeEndScreen()) && ok;
    ok = picture(dir, "BMP_HANF", makeHempField(false)) && ok;
    ok = picture(dir, "BMP_HANF_PLATT", makeHempField(true)) && ok;
    // The icon at the desktop's usual sizes; the window carries the 64 pixel one, the
    // Windows executable all of them.
    std::vector<RgbaImage> icons;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        icons.push_back(makeIcon(size));
        // The reference into icons stays valid until the next push_back, which happens only in the
        // next iteration.
        const RgbaImage& icon = icons.back();
        ok = emit(dir, "icon_" + std::to_string(size) + ".png", encodePng(icon)) && ok;
        if (size == 64) ok = emit(dir, "IDI_ICON.bmp", encodeBmpRgba(icon)) && ok;
    }
    // The .ico is built from all six sizes after the loop.
    ok = emit(dir, "walzenritt.ico", encodeIco(icons)) && ok;

    // Each sound is written with its own WAV layout from wave.h.
    ok = sound(dir, "WAV_MUSIC", makeMusic(), WaveLayout::Plain) && ok;
    ok = sound(dir, "WAV_RAUPE", makeTrackSound(), WaveLayout::FactWithTrailer) && ok;
    ok = sound(dir, "WAV_ABSCHUSS", makeShotSound(), WaveLayout::Fact) && ok;
    ok = sound(dir, "WAV_TURM", makeTurretSound(), WaveLayout::ExtendedFact) && ok;
    ok = sound(dir, "WAV_EXPLOSION", makeExplosionSound(), WaveLayout::Fact) && ok;
    ok = sound(dir, "WAV_KNISTERN", makeCrackleSound(), WaveLayout::Fact) && ok;
    ok = sound(dir, "WAV_HANF", makeHempSound(), WaveLayout::Fact) && ok;

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The count is a literal: 15 pictures × 2, six icon PNGs, IDI_ICON.bmp, the .ico and 7 sounds
    // make 45. It must be updated when outputs change.
    std::printf("walzenritt_assetgen: 45 files in %s (%.2f s)\n", dir.c_str(), seconds);
    return ok ? 0 : 1;
}
