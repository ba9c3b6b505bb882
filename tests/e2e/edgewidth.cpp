// edgewidth.cpp -- how soft the game's hard edges are on the screen.
//
// Usage: edgewidth PICTURE.ppm SCREEN.ppm X Y W H
// PICTURE is the 800 x 600 picture, SCREEN a screenshot with that picture fitted into the
// rectangle at X,Y of W x H screen pixels. A hard edge is a step between two game pixels
// whose colours differ a lot, with flat colour on each side of it (two game pixels across,
// the rows or columns beside it the same). On the screen the step is found again: the
// screen pixels between the two flat colours that are neither of them are its width.
// Prints the number of edges and how many are 0, 1, 2 and 3 or more screen pixels wide.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* at(int x, int y) const { return &rgb[((size_t)y * w + x) * 3]; }
};

static bool readPpm(const char* path, Image* image) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  int maxval = 0;
  const bool ok = std::fscanf(f, "P6 %d %d %d", &image->w, &image->h, &maxval) == 3 &&
                  maxval == 255 && std::fgetc(f) != EOF && image->w > 0 && image->h > 0;
  if (ok) {
    image->rgb.resize((size_t)image->w * image->h * 3);
    if (std::fread(image->rgb.data(), 1, image->rgb.size(), f) != image->rgb.size()) image->w = 0;
  }
  std::fclose(f);
  return ok && image->w > 0;
}

static int distance(const unsigned char* a, const unsigned char* b) {
  int d = 0;
  for (int c = 0; c < 3; c++) d = std::max(d, std::abs(a[c] - b[c]));
  return d;
}

int main(int argc, char** argv) {
  Image picture, screen;
  if (argc != 7 || !readPpm(argv[1], &picture) || !readPpm(argv[2], &screen)) {
    std::fprintf(stderr, "usage: %s PICTURE.ppm SCREEN.ppm X Y W H\n", argv[0]);
    return 2;
  }
  const int fx = std::atoi(argv[3]), fy = std::atoi(argv[4]);
  const double sx = std::atof(argv[5]) / picture.w, sy = std::atof(argv[6]) / picture.h;
  int edges = 0, widths[4] = {0, 0, 0, 0};
  // Across: edges between columns x and x + 1; down: between rows (the picture transposed).
  for (int down = 0; down < 2; down++) {
    const int along = down ? picture.w : picture.h, across = down ? picture.h : picture.w;
    const double s = down ? sy : sx, t = down ? sx : sy;
    const int origin = down ? fy : fx, side = down ? fx : fy;
    auto game = [&](int a, int i) { return down ? picture.at(a, i) : picture.at(i, a); };
    auto shown = [&](int a, int i) { return down ? screen.at(a, i) : screen.at(i, a); };
    for (int a = 1; a + 1 < along; a++) {
      for (int i = 1; i + 2 < across; i++) {
        const unsigned char* l = game(a, i);
        const unsigned char* r = game(a, i + 1);
        if (distance(l, r) < 96) continue;
        bool flat = distance(game(a, i - 1), l) < 8 && distance(game(a, i + 2), r) < 8;
        for (int n = -1; n <= 1 && flat; n += 2)
          for (int j = i - 1; j <= i + 2 && flat; j++)
            flat = distance(game(a + n, j), game(a, j)) < 8;
        if (!flat) continue;
        // The screen line through the middle of the game line, from the middle of the
        // game pixel before the step to the middle of the one after it.
        const int line = side + (int)((a + 0.5) * t);
        const int from = origin + (int)((i - 0.5) * s), to = origin + (int)((i + 2.5) * s);
        const unsigned char* ls = shown(line, from);
        const unsigned char* rs = shown(line, to);
        int dl[3], span = 0;
        for (int c = 0; c < 3; c++) {
          dl[c] = rs[c] - ls[c];
          span += dl[c] * dl[c];
        }
        if (span < 64 * 64) continue;  // not shown as a step at all: not this measure's
        int soft = 0;
        for (int p = from; p <= to; p++) {
          const unsigned char* v = shown(line, p);
          double dot = 0;
          for (int c = 0; c < 3; c++) dot += (v[c] - ls[c]) * dl[c];
          const double share = dot / span;  // 0 at the colour before, 1 after
          if (share > 0.1 && share < 0.9) soft++;
        }
        edges++;
        widths[std::min(soft, 3)]++;
      }
    }
  }
  std::printf("edges %d width0 %d width1 %d width2 %d width3+ %d sharp %.3f\n", edges, widths[0],
              widths[1], widths[2], widths[3],
              edges ? (double)(widths[0] + widths[1]) / edges : 0.0);
  return edges > 0 ? 0 : 1;
}
