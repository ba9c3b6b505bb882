// Vehicles are defined as extruded convex footprints in their own coordinates
// (u forward, v to the right, z up, in pixels) and rendered per heading by casting
// one ray per screen pixel: turned to the heading, the ground squashed to 0.7
// vertically and heights lifted up the screen, as the camera looks down from the south.
#pragma once

#include <vector>

#include "image.h"

struct Vec2 {
    double u, v;
};

struct Part {
    std::vector<Vec2> poly;  // convex footprint, counter-clockwise in (u, v)
    double z0, z1;           // bottom and top height
    int material;
};

struct Model {
    std::vector<Part> parts;
    // Colour of a material. top: hit on the top face, else on a side face whose
    // outward normal on the ground is (nx, ny) in screen terms (east, south).
    Rgb (*shade)(int material, bool top, double u, double v, double z, double nx, double ny);
};

struct View {
    double cx, cy;        // screen point of the ground under the model's origin
    double scale = 1.0;
    double heading = 0;   // radians, clockwise on screen from east
    double squash = 0.7;  // ground depth foreshortening
    double lift = 0.7;    // screen pixels up per unit of height
};

// Per-pixel result of a render over a rectangle of the target.
struct RenderBuffer {
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<int> part;    // -1 where nothing was hit
    std::vector<double> z;    // height of the hit
    std::vector<Rgb> colour;
};

// Renders into the rectangle (x0, y0, w, h) of a buffer: colours, hit parts and heights,
// with a dark outline around the silhouette and a shadow under raised edges.
RenderBuffer renderModel(const Model& m, const View& view, int x0, int y0, int w, int h);
// Copies the hit pixels of a render onto an image.
void paintRender(Image& img, const RenderBuffer& rb);

// Builders of footprints.
std::vector<Vec2> rectFootprint(double u0, double v0, double u1, double v1);
std::vector<Vec2> roundRectFootprint(double u0, double v0, double u1, double v1, double radius);
std::vector<Vec2> ellipseFootprint(double cu, double cv, double ru, double rv, int segments);
std::vector<Vec2> convexHull(std::vector<Vec2> pts);

double headingRadians(int direction);  // Direction n: n sixteenths of a turn clockwise from east

// The models.
Model tankHullModel();
Model tankTurretModel();
Model policeCarModel();
Model flatCarModel();

// Where the turret turns: the hull sheet's frames put the deck centre here, and the
// turret frames their pivot; the ground under it lies lower by the deck height.
constexpr double kTankPivotX = 90.5, kTankPivotY = 70.5;
constexpr double kTankDeckHeight = 12.0;

Image makeTankHullSheet();
Image makeTankTurretSheet();
Image makeCarSheet();
// Each flattened frame keeps to the non-white pixels of the same car frame.
Image makeFlatCarSheet(const Image& carSheet);
