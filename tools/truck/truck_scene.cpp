// The truck scene. Units are about a centimetre; the truck is about a metre
// long. Coordinates are the file's: x along the road (the truck drives towards
// +x), y to the truck's left, z up, the ground at z = 0.
#include "tools/truck/truck_scene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/truck/scene_builder.h"
#include "tools/truck/shapes.h"

namespace truck {

using namespace writer3ds;

namespace {

constexpr float pi = 3.14159265358979f;
constexpr uint32_t last_frame = 100;

// The truck drives at constant speed, brakes from frame 70 and stands still
// from frame 95 on, its front just short of the stop sign.
constexpr float start_x = -380, speed = 7, brake_frame = 70, stop_frame = 95;

constexpr float tyre_major = 7.5f, tyre_minor = 3, tyre_radius = tyre_major + tyre_minor;
constexpr float front_axle = 38, rear_axle = -30, track_half = 19;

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
    constexpr float half = 1200;
    Shape ground = patch({-half, -half, 0}, {2 * half, 0, 0}, {0, 2 * half, 0}, 48, 48, 24, 24);
    b.add_object("Box01", "GROUND", ground, -1, {});
    // The road is sorted with the truck standing on it: small cells keep a
    // cell that reaches under a tyre from being drawn over it.
    constexpr float length = 1800, width = 90;
    Shape road = surface(10, 200, 1, 20, [=](float s, float t) {
        return Vec3{-length / 2 + length * t, width / 2 - width * s, 0.5f};
    });
    b.add_object("Box06", "ROAD", road, -1, {});
}

// A traffic cone on a square foot, standing at its pivot (the foot's centre).
void add_cone(SceneBuilder& b, const char* name, Vec3 at, float turn) {
    constexpr float lift = 5;  // the cone is modelled above its pivot
    Shape cone_shape = box({-6, -6, lift}, {6, 6, lift + 1.5f}, 4);
    cone_shape.append(cone({0, 0, lift + 1.5f}, {0, 0, lift + 18}, 4.5f, 16, 5));
    b.add_object(name, "RED PAINT", cone_shape, -1, {at, {0, 0, 1}, turn}, {0, 0, lift});
}

// A street lamp: a pole, an arm over the road and the lamp's head; `turn`
// about the pole points the arm.
void add_lamp(SceneBuilder& b, const char* name, Vec3 at, float turn) {
    Shape lamp = box({-2, -2, 0}, {2, 2, 90}, 5);
    lamp.append(box({-1.5f, -34, 86}, {1.5f, -2, 89}, 5));
    lamp.append(box({-6, -40, 80}, {6, -28, 88}, 4));
    b.add_object(name, "LAMP", lamp, -1, {at, {0, 0, 1}, turn});
}

void add_stop_sign(SceneBuilder& b) {
    int pole = b.add_object("SignBase01", "GROUND", box({-1.5f, -1.5f, 0}, {1.5f, 1.5f, 44}, 4), -1,
                            {{268, -52, 0}});
    // The plate faces the road the truck comes along (-x), with its top up.
    // Its back is bare metal: the grey corner of the sign's texture.
    Shape head = polygon_plate({-1.6f, 0, 0}, {-1, 0, 0}, {0, 0, -1}, 10, 8, 3);
    Shape back = polygon_plate({-0.2f, 0, 0}, {1, 0, 0}, {0, 0, -1}, 10, 8, 2);
    for (auto& uv : back.uv) uv = {0.03f, 0.03f};
    head.append(back);
    b.add_object("SignHead01", "STOP", head, pole, {{0, 0, 52}});
}

// The flag waves by morphing between two shapes of the same mesh, each a
// display-hidden object of its own with the flag's placement.
Shape flag_shape(float phase) {
    return surface(12, 6, 1, 1, [=](float s, float t) {
        float x = 32 * s;
        float wave = 3.5f * std::sin(2 * pi * (s * 1.3f) - phase) * s;
        return Vec3{x, wave, 72 - 18 * t};
    });
}

// On the left of the road, where the cameras that look along it see it beside
// the truck rather than in front of it.
void add_flag(SceneBuilder& b) {
    Placement at{{-50, 80, 0}};
    b.add_object("FlagPole01", "METAL", cylinder({0, 0, 0}, {0, 0, 76}, 1.2f, 8, 8, true), -1, at);
    int flag = b.add_object("Flag01", "RED PAINT", flag_shape(0), -1, at);
    b.add_object("FlagWave1", "RED PAINT", flag_shape(0), -1, at, {}, node_hidden);
    b.add_object("FlagWave2", "RED PAINT", flag_shape(pi), -1, at, {}, node_hidden);
    Track& morph = b.track(flag, track_morph);
    for (uint32_t f = 0; f <= last_frame; f += 10)
        morph.keys.push_back(morph_key(f, (f / 10) % 2 ? "FlagWave2" : "FlagWave1"));
}

// ---- the truck ------------------------------------------------------------

// A puff of exhaust smoke over the left stack that comes and goes (a hide
// track: the first key hides it, the next shows it again, and so on) and
// swells while it is seen. The show textures it with the ground, so it is
// mapped onto one of the ground texture's brown patches, like a cloud of dust.
void add_smoke(SceneBuilder& b, int truck) {
    Shape puff = surface(12, 6, 1, 1, [](float s, float t) {
        float a = 2 * pi * s, e = pi * (t - 0.5f);
        return Vec3{4.5f * std::cos(e) * std::cos(a), 4.5f * std::cos(e) * std::sin(a),
                    4 * std::sin(e)};
    });
    for (auto& uv : puff.uv) uv = {0.36f + 0.05f * uv[0], 0.46f + 0.05f * uv[1]};
    int smoke = b.add_object("Smoke01", "GROUND", puff, truck, {{16, 17, 68}});
    Track& hide = b.track(smoke, track_hide);
    Track& scale = b.track(smoke, track_scale);
    for (uint32_t f : {0u, 8u, 16u, 24u, 32u, 40u, 48u, 56u, 64u, 72u})
        hide.keys.push_back(hide_key(f));
    for (uint32_t f = 8; f < 72; f += 16) {
        scale.keys.push_back(position_key(f, {0.8f, 0.8f, 0.8f}));
        scale.keys.push_back(position_key(f + 8, {1.6f, 1.6f, 1.9f}));
    }
}

// The cab: the driver's box with a sloping windscreen over a narrower engine
// block that fits between the front tyres, and a bumper.
Shape cab_shape() {
    constexpr float cell = 4;
    Shape cab;
    // Side walls of the upper cab, profile in x-z: a box whose top front edge is
    // pulled back to make the windscreen.
    const float x0 = 22, x1 = 52, xs = 45, z0 = 22, zm = 34, z1 = 50, w = 20;
    auto wall = [&](float y, bool flip) {
        Shape side = surface(
            8, 7, 1, 1,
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
        cab.append(patch(a, b_ - a, {0, 2 * w, 0}, cells, 10));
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
        // The tread texture goes round the tyre eight times.
        int tyre =
            b.add_object(w.tyre, "TREAD",
                         torus({0, 0, 0}, {0, 1, 0}, tyre_major, tyre_minor, 32, 10, 8), truck, at);
        float side = w.y > 0 ? 1.0f : -1.0f;
        Shape rim = cylinder({0, -2.6f * side, 0}, {0, 2.6f * side, 0}, 5.2f, 20, 1, true);
        rim.append(cylinder({0, 2.6f * side, 0}, {0, 3.6f * side, 0}, 1.6f, 8, 1, true));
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
    b.add_object("Oiltank01", "CHROME", cylinder({-36, 0, 0}, {34, 0, 0}, 14, 32, 12, true), truck,
                 {{-17, 0, 36.5f}}, {-1, 0, 0});
    b.add_object("Cylinder01", "CHROME", cylinder({-54, 0, 18}, {46, 0, 18}, 4.5f, 12, 20, true),
                 truck, {});
    b.add_object("L-Ext01", "METAL", cylinder({20, 17, 14}, {20, 17, 62}, 2, 10, 10, true), truck,
                 {});
    b.add_object("L-Ext03", "METAL", cylinder({20, -17, 14}, {20, -17, 62}, 2, 10, 10, true), truck,
                 {});
    add_wheels(b, truck);
    add_smoke(b, truck);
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
constexpr Vec3 camera02{-140, -118, 38};

// Camera03 (frames 30 to 89): looks down the road from high up beyond the stop
// sign and widens its view as the truck comes near, so that the truck keeps
// about the same size.
constexpr Vec3 camera03{340, -20, 75};
float camera03_fov(float f) {
    Vec3 look = truck_look(f);
    float d = std::hypot(look.x - camera03.x, look.y - camera03.y);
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

    int c3 = b.add_camera(camera_at("Camera03", camera03, truck_look(0)));
    camera_path(
        b, c3, 10, last_frame, 5, [](float) { return camera03; }, truck_look);
    Track& fov = b.track(c3, track_fov);
    for (uint32_t f = 20; f <= last_frame; f += 10)
        fov.keys.push_back(scalar_key(f, camera03_fov(static_cast<float>(f))));

    int c4 = b.add_camera(camera_at("Camera04", camera04(0), truck_look(0)));
    camera_path(b, c4, 60, last_frame, 4, camera04, truck_look);
    struct Roll {
        uint32_t frame;
        float degrees;
    };
    constexpr Roll rolls[] = {{60, 0}, {76, 9}, {88, -6}, {100, 0}};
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
    add_cone(b, "Conus01", {-300, 54, 0}, 0.3f);
    add_cone(b, "Conus02", {-268, 56, 0}, 1.1f);
    add_cone(b, "Conus03", {-236, 53, 0}, 0.7f);
    add_lamp(b, "Box04", {-160, 66, 0}, 0);
    add_lamp(b, "Box05", {200, -66, 0}, pi);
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
