// The embedded pictures: every one decodes to exactly the pixels the game got from the
// generator's 24-bit BMP, and damaged PNG bytes are refused without harm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/picture.h"
#include "platform/res.h"
#include "platform/vid.h"

namespace {

// Each name is an embedded picture and also names a BMP of the same name in WALZENRITT_ASSET_DIR,
// which serves as the reference.
const char* const kPictures[] = {
    "BMP_STARTUP", "BMP_PANZER", "BMP_PANZERTURM", "BMP_GRAS",       "BMP_EXPLOSION",
    "BMP_MAUSZEIGER", "BMP_TEXT", "BMP_AUTO",      "BMP_PLATT",      "BMP_TOPTIMELIST",
    "BMP_PLATTAUTO", "BMP_KRATER", "BMP_END",      "BMP_HANF",       "BMP_HANF_PLATT"};

TEST(Pictures, EachDecodesToTheGeneratorsPictureInTheDisplaysColours) {
  for (const char* name : kPictures) {
    SCOPED_TRACE(name);
    Picture picture;
    ASSERT_TRUE(Picture_load(name, &picture));
    // The generator's BMP through SDL's loader, as the game read pictures before.
    const std::string bmp = std::string(WALZENRITT_ASSET_DIR) + "/" + name + ".bmp";
    Surface* want = Surface_fromBmpFile(bmp.c_str());
    ASSERT_NE(want, nullptr) << bmp;
    ASSERT_EQ(picture.width, Surface_width(want));
    ASSERT_EQ(picture.height, Surface_height(want));
    uint16_t* pixels = nullptr;
    int pitch = 0;
    // The pitch is in bytes and the pixels are 16-bit, so a row steps pitch / 2 values.
    // Differences are counted rather than asserted, so one failure reports the total.
    ASSERT_EQ(Surface_lockPixels(want, &pixels, &pitch), VID_OK);
    long differing = 0;
    for (int y = 0; y < picture.height; y++)
      for (int x = 0; x < picture.width; x++)
        differing += pixels[y * (pitch / 2) + x] != picture.pixels[(size_t)y * picture.width + x];
    Surface_unlockPixels(want);
    Vid_freeSurface(want);
    EXPECT_EQ(differing, 0);
  }
}

TEST(Pictures, DamagedBytesAreRefused) {
  const Resource* r = Res_find("BMP_KRATER");
  ASSERT_NE(r, nullptr);
  // The test damages a copy, so the embedded bytes stay intact for other tests.
  const std::vector<uint8_t> whole(r->data, r->data + r->size);
  std::vector<uint8_t> flipped = whole;
  flipped[whole.size() / 2] ^= 0x5A;  // inside the compressed rows: the checksums disagree
  std::vector<uint8_t> huge = whole;
  huge[16] = 0x7F;  // width 2 billion
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"signature only", std::vector<uint8_t>(whole.begin(), whole.begin() + 8)},
      {"cut in half", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2)},
      {"a byte changed", flipped},
      {"too wide", huge},
      {"not a PNG", std::vector<uint8_t>(64, 'x')},
  };
  for (const auto& c : cases) {
    Picture p;
    // The width is set beforehand so the check below shows that a refusal empties the picture
    // instead of leaving earlier fields behind.
    p.width = 5;
    EXPECT_FALSE(Picture_decodePng(c.bytes.data(), c.bytes.size(), &p)) << c.what;
    EXPECT_TRUE(p.pixels.empty() && p.width == 0) << c.what;
  }
  Picture missing;
  EXPECT_FALSE(Picture_load("BMP_NONE", &missing));
}

}  // namespace

namespace {

TEST(Resources, BytesAddedByTheProgramAreFoundUnderNewNamesOnly) {
  static const unsigned char made[] = {1, 2, 3};
  // Res_add refuses an embedded name, null data, a zero size and a second add of the same name.
  EXPECT_FALSE(Res_add("BMP_KRATER", made, sizeof made));  // embedded: stays as built
  EXPECT_FALSE(Res_add("TEST_MADE", nullptr, 3));
  EXPECT_FALSE(Res_add("TEST_MADE", made, 0));
  ASSERT_TRUE(Res_add("TEST_MADE", made, sizeof made));
  EXPECT_FALSE(Res_add("TEST_MADE", made, 1));  // once
  const Resource* r = Res_find("TEST_MADE");
  ASSERT_NE(r, nullptr);
  // The table keeps this very pointer, not a copy, which is why made is static and outlives the
  // test.
  EXPECT_EQ(r->data, made);
  EXPECT_EQ(r->size, sizeof made);
  EXPECT_NE(Res_find("BMP_KRATER")->data, made);
}

}  // namespace
