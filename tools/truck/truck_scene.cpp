// The truck scene. Units are about a centimetre; the truck is about a metre
// long. Coordinates are the file's: x along the road (the truck drives towards
// +x), y to the truck's left, z up, the ground at z = 0.
#include "tools/truck/truck_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "tools/truck/scene_builder.h"
#include "tools/truck/shapes.h"

namespace truck {

using namespace writer3ds;

namespace {

constexpr float pi = 3.14159265358979f;
constexpr uint32_t last_frame = 100;

// The truck drives at constant speed, brakes hard from frame 63 (its tyres
// smoke about frame 66) and stands still from frame 95 on, its front just short of the stop
// sign.
constexpr float start_x = -380, speed = 7, brake_frame = 63, stop_frame = 95;

constexpr float tyre_major = 7.5f, tyre_minor = 3, tyre_radius = tyre_major + tyre_minor;
constexpr float front_axle = 38, rear_axle = -30, track_half = 19;
// Puffs of the tyre smoke's cloud and of its burst.
constexpr int cloud_puffs = 30, burst_puffs = 16;

// Where the cameras look: a little above the truck's middle.
Vec3 truck_look(float frame) { return {truck_x(frame) + 5, 0, 24}; }

Material material(const char* name, const char* texture, Rgb diffuse, uint16_t shininess) {
    Material m;
    m.name = name;
    m.ambient = {diffuse.r * 0.3f, diffuse.g * 0.3f, diffuse.b * 0.3f};
    m.diffuse = diffuse;
    m.specular = {0.9f, 0.9f, 0.9f};
    m.shininess = shininess;
    m.shin_strength = shininess / 2;
    m.texture = TextureMap{texture};
    return m;
}

void add_materials(SceneBuilder& b) {
    b.add_material(material("GROUND", "T-GRND.GIF", {0.45f, 0.40f, 0.30f}, 5));
    b.add_material(material("LAMP", "T-LIGHT.GIF", {0.8f, 0.8f, 0.7f}, 40));
    b.add_material(material("ROAD", "T-ROAD.GIF", {0.35f, 0.35f, 0.35f}, 5));
    b.add_material(material("RED PAINT", "T-RED.GIF", {0.8f, 0.1f, 0.1f}, 60));
    b.add_material(material("CHROME", "T-SHINY.GIF", {0.85f, 0.85f, 0.9f}, 90));
    b.add_material(material("METAL", "T-METAL.GIF", {0.5f, 0.5f, 0.55f}, 70));
    b.add_material(material("TREAD", "T-TORUS.GIF", {0.1f, 0.1f, 0.1f}, 10));
    b.add_material(material("RIM", "T-JANT.GIF", {0.7f, 0.7f, 0.7f}, 80));
    b.add_material(material("STOP", "T-STOP.GIF", {0.8f, 0.0f, 0.0f}, 30));
}

// ---- the set --------------------------------------------------------------

// The ground is drawn first and without sorting, so its size costs nothing in
// the depth sort; it is cut finely only to keep the affine texture mapping from
// bending near the cameras.
void add_ground_and_road(SceneBuilder& b) {
    // Kept within 560 of the road: a face that the near plane cuts close beside
    // a camera projects its cut corner far off the screen, and beyond 32767
    // pixels the fillers' 16.16 edge positions wrap and draw a stray line. At 700
    // corners of faces on the screen's rows still reached 41547 pixels (from
    // Camera01 and Camera02); at 560 the farthest is 29918.
    constexpr float half = 560;
    Shape ground = patch({-half, -half, 0}, {2 * half, 0, 0}, {0, 2 * half, 0}, 10, 10, 10, 10);
    b.add_object("Box01", "GROUND", ground, -1, {});
    // The road is sorted with the truck standing on it: small cells keep a
    // cell that reaches under a tyre from being drawn over it.
    constexpr float length = 1800, width = 90;
    Shape road = surface(2, 32, 1, 16, [=](float s, float t) {
        return Vec3{-length / 2 + length * t, width / 2 - width * s, 0.5f};
    });
    b.add_object("Box06", "ROAD", road, -1, {});
}

// Turns a shape about the vertical through the origin and moves it to `at`.
Shape placed(Shape shape, Vec3 at, float turn) {
    const float c = std::cos(turn), s = std::sin(turn);
    for (Vec3& v : shape.vertices) v = Vec3{c * v.x - s * v.y, s * v.x + c * v.y, v.z} + at;
    return shape;
}

// Traffic cones on square feet. They never move, so all three are one mesh, and
// the name of the red texture's second row is free for the flag.
void add_cones(SceneBuilder& b) {
    struct Spot {
        Vec3 at;
        float turn;
    };
    constexpr Spot spots[] = {{{-300, 54, 0}, 0.3f}, {{-268, 56, 0}, 1.1f}, {{-236, 53, 0}, 0.7f}};
    Shape cones;
    for (const Spot& spot : spots) {
        Shape one = box({-6, -6, 0}, {6, 6, 1.5f}, 12);
        one.append(cone({0, 0, 1.5f}, {0, 0, 18}, 4.5f, 6, 1));
        cones.append(placed(one, spot.at, spot.turn));
    }
    b.add_object("Conus01", "RED PAINT", cones, -1, {});
}

// Maps every corner of `shape` into the texture's rectangle from `lo` to `hi`.
void map_into(Shape& shape, std::array<float, 2> lo, std::array<float, 2> hi) {
    for (auto& uv : shape.uv)
        uv = {lo[0] + (hi[0] - lo[0]) * uv[0], lo[1] + (hi[1] - lo[1]) * uv[1]};
}

// A street lamp: a pole, an arm over the road and the lamp's head; `turn`
// about the pole points the arm. Pole and arm take the grey frame of the lamp's
// texture, the head its lit panel.
Shape lamp_shape() {
    Shape metal = box({-2, -2, 0}, {2, 2, 90}, 90);
    metal.append(box({-1.5f, -34, 86}, {1.5f, -2, 89}, 40));
    map_into(metal, {0.02f, 0.3f}, {0.05f, 0.7f});
    Shape head = box({-6, -40, 80}, {6, -28, 88}, 12);
    map_into(head, {0.2f, 0.2f}, {0.8f, 0.8f});
    metal.append(head);
    return metal;
}

// Where the flag stands: on the left of the road, where the cameras that look
// along it see it beside the truck rather than in front of it.
constexpr Vec3 flag_at{-50, 80, 0};

// Both lamps are one mesh, so that the lamp texture's second name is free for
// the exhaust smoke. The flag's pole is in it too, on the lamps' grey frame: a
// name of its own would give it the ground's grass.
void add_lamps(SceneBuilder& b) {
    Shape lamps = placed(lamp_shape(), {-160, 66, 0}, 0);
    lamps.append(placed(lamp_shape(), {200, -66, 0}, pi));
    Shape pole = cylinder(flag_at, flag_at + Vec3{0, 0, 76}, 1.2f, 4, 1, false);
    map_into(pole, {0.02f, 0.3f}, {0.05f, 0.7f});
    lamps.append(pole);
    b.add_object("Box04", "LAMP", lamps, -1, {});
}

// The sign's base is a low mound of earth: its name gives it the ground's
// texture. The post is part of the sign's own mesh, bare metal from the grey
// corner of the sign's texture, like the plate's back.
void add_stop_sign(SceneBuilder& b) {
    int base =
        b.add_object("SignBase01", "GROUND", box({-5, -5, 0}, {5, 5, 2}, 10), -1, {{262, -56, 0}});
    // The plate faces the road the truck comes along (-x), turned well towards
    // the road's right side, so that Camera03 there reads it, with its top up.
    // Face and back stand 2.5 apart: the renderer sorts faces by their summed
    // depths, and closer than that, seen towards the screen's edge, triangles
    // of the back sort nearer than their neighbours on the face and show
    // through it as slivers (farther apart, the face shows through the back
    // from Camera04 behind it).
    Shape head = polygon_plate({-1.6f, 0, 0}, {-1, 0, 0}, {0, 0, -1}, 14, 8, 1);
    Shape back = polygon_plate({0.9f, 0, 0}, {1, 0, 0}, {0, 0, -1}, 14, 8, 1);
    Shape post = box({-1.5f, -1.5f, -62}, {1.5f, 1.5f, -13}, 50);
    back.append(post);
    for (auto& uv : back.uv) uv = {0.03f, 0.03f};
    head.append(back);
    b.add_object("SignHead01", "STOP", head, base, {{0, 0, 62}, {0, 0, 1}, 1.0f});
}

// The flag waves by morphing between two shapes of the same mesh, each a
// display-hidden object of its own with the flag's placement.
Shape flag_shape(float phase) {
    return surface(6, 2, 1, 1, [=](float s, float t) {
        float x = 32 * s;
        float wave = 3.5f * std::sin(2 * pi * (s * 1.3f) - phase) * s;
        return Vec3{x, wave, 72 - 18 * t};
    });
}

void add_flag(SceneBuilder& b) {
    Placement at{flag_at};
    // Named for the red texture: red cloth with the white stripe across it.
    int flag = b.add_object("Conus02", "RED PAINT", flag_shape(0), -1, at);
    b.add_object("FlagWave1", "RED PAINT", flag_shape(0), -1, at, {}, node_hidden);
    b.add_object("FlagWave2", "RED PAINT", flag_shape(pi), -1, at, {}, node_hidden);
    Track& morph = b.track(flag, track_morph);
    for (uint32_t f = 0; f <= last_frame; f += 10)
        morph.keys.push_back(morph_key(f, (f / 10) % 2 ? "FlagWave2" : "FlagWave1"));
}

// ---- the truck ------------------------------------------------------------

// A round puff of smoke: a coarse ball, mapped over the whole texture so that
// map_into can put it on any patch.
Shape puff_shape(Vec3 at, float r, int segments, int rings) {
    Shape puff = surface(segments, rings, 1, 1, [=](float s, float t) {
        float a = 2 * pi * s, e = pi * (t - 0.5f);
        return Vec3{at.x + r * std::cos(e) * std::cos(a), at.y + r * std::cos(e) * std::sin(a),
                    at.z + 0.9f * r * std::sin(e)};
    });
    return puff;
}

// Exhaust smoke over the left stack: three puffs rising and swelling that come
// and go (a hide track: the first key hides it, the next shows it again, and so
// on). Its name gives it the lamp's texture, whose mottled grey frame it is
// mapped onto.
void add_smoke(SceneBuilder& b, int truck) {
    Shape plume = puff_shape({0, 0, 0}, 4.5f, 5, 3);
    plume.append(puff_shape({-5, 1, 7}, 6, 5, 3));
    plume.append(puff_shape({-12, 2, 15}, 7.5f, 5, 3));
    map_into(plume, {0.015f, 0.2f}, {0.055f, 0.8f});
    int smoke = b.add_object("Box05", "LAMP", plume, truck, {{16, 17, 68}});
    Track& hide = b.track(smoke, track_hide);
    Track& scale = b.track(smoke, track_scale);
    for (uint32_t f : {0u, 8u, 16u, 24u, 32u, 40u, 48u, 56u, 64u, 72u})
        hide.keys.push_back(hide_key(f));
    for (uint32_t f = 8; f < 72; f += 16) {
        scale.keys.push_back(position_key(f, {0.8f, 0.8f, 0.8f}));
        scale.keys.push_back(position_key(f + 8, {1.5f, 1.5f, 1.8f}));
    }
}

// A billow of smoke: eight corners scattered round `at` within `r`, joined by
// every triangle they make. The overlapping faces read as one soft mass and
// share few vertices, which the engine transforms in every frame, seen or not.
Shape billow(Vec3 at, float r, int seed) {
    Shape puff;
    for (int i = 0; i < 8; ++i) {
        float a = 2.39996f * static_cast<float>(i + seed);
        float e = std::sin(1.7f * static_cast<float>(i * 3 + seed));
        float c = std::cos(std::asin(e));
        puff.vertices.push_back(at + Vec3{r * c * std::cos(a), r * c * std::sin(a), 0.9f * r * e});
        puff.uv.push_back({static_cast<float>(i % 4) / 3, static_cast<float>(i / 4)});
    }
    // Each face is turned to agree with the normals its corners get, the
    // averages of their faces' normals, as a closed surface's faces do: first
    // away from the middle, then, face by face, towards the averages, which a few
    // rounds settle.
    const auto& v = puff.vertices;
    auto unit_normal = [&](const writer3ds::Face& f) {
        Vec3 e1 = v[f.b] - v[f.a], e2 = v[f.c] - v[f.a];
        Vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        return l > 0 ? Vec3{n.x / l, n.y / l, n.z / l} : n;
    };
    auto dot = [](Vec3 p, Vec3 q) { return p.x * q.x + p.y * q.y + p.z * q.z; };
    for (uint16_t i = 0; i < 8; ++i)
        for (uint16_t j = i + 1; j < 8; ++j)
            for (uint16_t k = j + 1; k < 8; ++k) {
                writer3ds::Face f{i, j, k};
                if (dot(unit_normal(f), v[i] + v[j] + v[k] - at - at - at) < 0) std::swap(f.b, f.c);
                puff.faces.push_back(f);
            }
    for (int round = 0; round < 4; ++round) {
        std::array<Vec3, 8> corner{};
        for (const auto& f : puff.faces)
            for (uint16_t c : {f.a, f.b, f.c}) corner[c] = corner[c] + unit_normal(f);
        for (auto& f : puff.faces)
            if (dot(unit_normal(f), corner[f.a] + corner[f.b] + corner[f.c]) < 0)
                std::swap(f.b, f.c);
    }
    return puff;
}

// A cloud of `count` billows round the rear axle, trailing behind it and growing
// with `size`: a fixed scatter of golden-angle turns, rising and spreading
// backwards.
Shape tyre_cloud(int count, float size) {
    Shape cloud;
    for (int i = 0; i < count; ++i) {
        float k = static_cast<float>(i) / static_cast<float>(count);
        float a = 2.39996f * static_cast<float>(i);
        float side = i % 2 ? 1.0f : -1.0f;
        float r = size * (6 + 8 * k);
        Vec3 at{rear_axle - 10 - 70 * size * k,
                side * (track_half + 4 + 10 * size * k * std::cos(a)),
                0.9f * r + 1 + 10 * k + 2 * size * (1 + std::sin(a))};
        cloud.append(billow(at, r, i));
    }
    return cloud;
}

// When the truck brakes hard its rear tyres smoke: a white cloud round the
// rear axle, trailing behind it, and at the hardest braking a thick burst of
// it. Their names give the cloud the chrome texture's pale band and the burst
// the white stripe of the red paint. Their faces make those frames slower to
// draw, as they were on the PC, but within what the period PC draws in 100 ms:
// the frame with both, the heaviest of the show, takes seven refreshes, so the
// cut to the flash reads as a burst rather than a freeze. Which frames a hide
// track shows depends on the direction of play: the cloud is seen at 66 and 67
// in the first pass and at 66 and 65 in the second, the burst at 66 in the
// first pass only.
void add_tyre_smoke(SceneBuilder& b, int truck) {
    Shape cloud = tyre_cloud(cloud_puffs, 1.0f);
    map_into(cloud, {0.3f, 0.1f}, {0.36f, 0.9f});
    int smoke = b.add_object("Cylinder01", "CHROME", cloud, truck, {});
    Track& hide = b.track(smoke, track_hide);
    for (uint32_t f : {0u, 65u, 67u}) hide.keys.push_back(hide_key(f));

    Shape burst = tyre_cloud(burst_puffs, 1.4f);
    map_into(burst, {0.1f, 0.355f}, {0.9f, 0.395f});
    int thick = b.add_object("Conus03", "RED PAINT", burst, truck, {});
    Track& flash_hide = b.track(thick, track_hide);
    for (uint32_t f : {0u, 65u, 66u}) flash_hide.keys.push_back(hide_key(f));
}

// The cab: the driver's box with a sloping windscreen over a narrower engine
// block that fits between the front tyres, and a bumper.
Shape cab_shape() {
    constexpr float cell = 16;
    Shape cab;
    // Side walls of the upper cab, profile in x-z: a box whose top front edge is
    // pulled back to make the windscreen.
    const float x0 = 22, x1 = 52, xs = 45, z0 = 22, zm = 34, z1 = 50, w = 20;
    auto wall = [&](float y, bool flip) {
        Shape side = surface(
            3, 3, 1, 1,
            [=](float s, float t) {
                float z = z0 + (z1 - z0) * t;
                float front = z < zm ? x1 : x1 + (xs - x1) * (z - zm) / (z1 - zm);
                return Vec3{x0 + (front - x0) * s, y, z};
            },
            flip);
        cab.append(side);
    };
    wall(-w, false);
    wall(w, true);
    auto strip = [&](Vec3 a, Vec3 b_, int cells) {
        cab.append(patch(a, b_ - a, {0, 2 * w, 0}, std::max(1, cells / 3), 3));
    };
    strip({x1, -w, z0}, {x1, -w, zm}, 3);               // front below the windscreen
    strip({x1, -w, zm}, {xs, -w, z1}, 4);               // windscreen
    strip({xs, -w, z1}, {x0, -w, z1}, 6);               // roof
    strip({x0, -w, z1}, {x0, -w, z0}, 7);               // back wall
    strip({x0, -w, z0}, {x1, -w, z0}, 8);               // floor
    cab.append(box({24, -14, 7}, {54, 14, 22}, cell));  // engine block
    cab.append(box({52, -22, 8}, {57, 22, 14}, cell));  // bumper
    return cab;
}

struct Wheel {
    const char* tyre;
    const char* rim;
    float x, y;
};

constexpr Wheel wheels[] = {
    {"TorusFront", "WheelFront", front_axle, track_half},
    {"TorusFron0", "WheelFron0", front_axle, -track_half},
    {"TorusBackL", "WheelBackL", rear_axle, track_half},
    {"TorusBackR", "WheelBackR", rear_axle, -track_half},
};

// The wheels roll without slipping: their turn follows the distance driven.
// Keys every two frames keep each step well below half a turn.
void spin(SceneBuilder& b, int node) {
    Track& rotation = b.track(node, track_rotation);
    float turned = 0;
    for (uint32_t f = 2; f <= last_frame; f += 2) {
        float total = (truck_x(static_cast<float>(f)) - start_x) / tyre_radius;
        rotation.keys.push_back(rotation_key(f, -(total - turned), {0, 1, 0}));
        turned = total;
    }
}

void add_wheels(SceneBuilder& b, int truck) {
    for (const Wheel& w : wheels) {
        Placement at{{w.x, w.y, tyre_radius}};
        // The tread texture goes round the tyre four times.
        int tyre =
            b.add_object(w.tyre, "TREAD",
                         torus({0, 0, 0}, {0, 1, 0}, tyre_major, tyre_minor, 8, 3, 4), truck, at);
        float side = w.y > 0 ? 1.0f : -1.0f;
        // The rim is the disc on the tyre's outer side: its inner side is hidden
        // by the truck.
        Shape rim = polygon_plate({0, 2.6f * side, 0}, {0, side, 0}, {0, 0, -1}, 5.2f, 8, 1);
        int hub = b.add_object(w.rim, "RIM", rim, truck, at);
        spin(b, tyre);
        spin(b, hub);
    }
}

void add_truck(SceneBuilder& b) {
    int truck = b.add_dummy("Truck", -1, {{start_x, 0, 0}});
    Track& drive = b.track(truck, track_position);
    for (uint32_t f = 2; f <= last_frame; f += 2)
        drive.keys.push_back(position_key(f, {truck_x(static_cast<float>(f)), 0, 0}));

    b.add_object("TruckCcokp", "RED PAINT", cab_shape(), truck, {});
    // The tank's pivot is its centre, the middle of the chassis.
    // The tank and the chassis under it are one chrome mesh, mapped onto the
    // pale band of the chrome texture: the tank is the same colour from every
    // camera.
    // Cut along its length: a side face running the tank's whole length has its
    // depth at the tank's middle, and the cab's back wall behind the tank's front
    // end, sorted nearer than that, would show through it.
    Shape tank = cylinder({-36, 0, 0}, {34, 0, 0}, 14, 8, 5, true);
    tank.append(cylinder({-37, 0, -18.5f}, {63, 0, -18.5f}, 4.5f, 6, 1, false));
    map_into(tank, {0.3f, 0.1f}, {0.36f, 0.9f});
    b.add_object("Oiltank01", "CHROME", tank, truck, {{-17, 0, 36.5f}}, {-1, 0, 0});
    b.add_object("L-Ext01", "METAL", cylinder({20, 17, 14}, {20, 17, 62}, 2, 4, 1, false), truck,
                 {});
    b.add_object("L-Ext03", "METAL", cylinder({20, -17, 14}, {20, -17, 62}, 2, 4, 1, false), truck,
                 {});
    add_wheels(b, truck);
    add_smoke(b, truck);
    add_tyre_smoke(b, truck);
}

// ---- cameras and lights ---------------------------------------------------

// A camera node's position and target tracks, sampled from paths.
template <typename Path, typename Aim>
void camera_path(SceneBuilder& b, int camera, uint32_t from, uint32_t to, uint32_t step, Path path,
                 Aim aim) {
    Track& eye = b.track(camera, track_position);
    Track& target = b.track(camera + 1, track_position);
    for (uint32_t f = from; f <= to; f += step) {
        if (f == 0) continue;  // the frame-0 keys are the camera's own values
        eye.keys.push_back(position_key(f, path(static_cast<float>(f))));
        target.keys.push_back(position_key(f, aim(static_cast<float>(f))));
    }
}

Camera camera_at(const char* name, Vec3 position, Vec3 target) {
    Camera c;
    c.name = name;
    c.position = position;
    c.target = target;
    return c;
}

// Camera01 (frames 26 to 45): rides ahead of the truck, low on its right.
Vec3 camera01(float f) { return {truck_x(f) + 150, -95, 26}; }
Vec3 camera01_aim(float f) { return {truck_x(f) + 10, 0, 24}; }

// Camera02 (frames 0 to 64): stands beside the road and pans as the truck
// passes close by.
constexpr Vec3 camera02{-150, -135, 40};

// Camera03 (frames 30 to 89, and 65 to 75 of the first passes): a crane shot by
// the stop sign. It starts low beside the road, looking up it at the tanker as
// it comes, and rises and draws back as the truck brakes, until it looks down
// on the stopped tanker, the sign beside it and the road beyond. Its view
// widens with the distance, so that the truck keeps about the same size.
float crane(float f) {
    float k = std::clamp((f - 30) / 60, 0.0f, 1.0f);
    return k * k * (3 - 2 * k);
}
Vec3 camera03(float f) {
    constexpr Vec3 low{300, -170, 30}, high{195, -245, 120};
    float k = crane(f);
    return low + (high - low) * k;
}
constexpr Vec3 stop_sign{262, -56, 62};
// From the truck alone to a point between the truck and the sign.
Vec3 camera03_aim(float f) {
    Vec3 truck = truck_look(f);
    Vec3 between = truck + (stop_sign - truck) * 0.35f;
    return truck + (between - truck) * crane(f);
}
float camera03_fov(float f) {
    Vec3 eye = camera03(f), look = truck_look(f);
    float d = std::hypot(look.x - eye.x, look.y - eye.y);
    return 2 * std::atan(125 / d) * 180 / pi;
}

// Camera04 (frames 66 to 100): swings round the braking truck on its left,
// from behind to its front and from high to low, rolling as it goes.
Vec3 camera04(float f) {
    float k = std::clamp((f - 60) / 40, 0.0f, 1.0f);
    float a = (160 - 130 * k) * pi / 180;
    float r = 250 - 60 * k;
    return {200 + r * std::cos(a), r * std::sin(a), 120 - 65 * k};
}

void add_cameras(SceneBuilder& b) {
    int c1 = b.add_camera(camera_at("Camera01", camera01(0), camera01_aim(0)));
    camera_path(b, c1, 10, last_frame, 4, camera01, camera01_aim);

    int c2 = b.add_camera(camera_at("Camera02", camera02, truck_look(0)));
    camera_path(
        b, c2, 2, last_frame, 2, [](float) { return camera02; }, truck_look);

    int c3 = b.add_camera(camera_at("Camera03", camera03(0), camera03_aim(0)));
    camera_path(b, c3, 10, last_frame, 5, camera03, camera03_aim);
    Track& fov = b.track(c3, track_fov);
    for (uint32_t f = 20; f <= last_frame; f += 10)
        fov.keys.push_back(scalar_key(f, camera03_fov(static_cast<float>(f))));

    int c4 = b.add_camera(camera_at("Camera04", camera04(0), truck_look(0)));
    camera_path(b, c4, 60, last_frame, 4, camera04, truck_look);
    struct Roll {
        uint32_t frame;
        float degrees;
    };
    // A gentle roll: the sky picture behind the scene does not roll with the
    // camera, so more would tilt the horizon against it.
    constexpr Roll rolls[] = {{60, 0}, {76, 1.5f}, {88, -1}, {100, 0}};
    Track& roll = b.track(c4, track_roll);
    for (const Roll& r : rolls) roll.keys.push_back(scalar_key(r.frame, r.degrees));
}

void add_lights(SceneBuilder& b) {
    Light sun;
    sun.name = "Omni01";
    sun.position = {-300, -400, 600};
    sun.color = {1.0f, 0.95f, 0.85f};
    int omni = b.add_omni(sun);
    b.track(omni, track_color).keys.push_back(color_key(last_frame, {1.0f, 0.8f, 0.6f}));

    Light spot;
    spot.name = "Spot01";
    spot.spot = true;
    spot.position = {420, 160, 260};
    spot.target = {200, 0, 0};
    spot.color = {1, 1, 0.9f};
    spot.hotspot = 25;
    spot.falloff = 40;
    int s = b.add_spot(spot);
    b.track(s + 1, track_position).keys.push_back(position_key(last_frame, {198, 0, 10}));

    int ambient = b.add_ambient({0.15f, 0.15f, 0.2f});
    b.track(ambient, track_color).keys.push_back(color_key(last_frame, {0.25f, 0.2f, 0.2f}));
}

}  // namespace

float truck_x(float frame) {
    float f = std::clamp(frame, 0.0f, stop_frame);
    float x = start_x + speed * f;
    if (f > brake_frame) {
        float braking = f - brake_frame;
        x -= speed / (2 * (stop_frame - brake_frame)) * braking * braking;
    }
    return x;
}

File make_truck_scene() {
    SceneBuilder b;
    add_materials(b);
    add_ground_and_road(b);
    add_truck(b);
    add_cones(b);
    add_lamps(b);
    add_stop_sign(b);
    add_flag(b);
    add_cameras(b);
    add_lights(b);
    File file = b.take();
    file.keyframer->scene_name = "TRUCK";
    file.keyframer->length = last_frame;
    file.keyframer->start = 0;
    file.keyframer->end = last_frame;
    return file;
}

}  // namespace truck
