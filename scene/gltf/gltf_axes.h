// scene/gltf/gltf_axes.h: the engine's positions, rotations and camera angles
// in glTF's axes, in double precision.
//
// The engine holds a file's axes with y and z exchanged; glTF's +Y is up and it
// is right-handed. A point (x, y, z) of the engine is (x, y, -z) in glTF.
#pragma once
#include "scene/vec3.h"
#include "scene/vecmath.h"

namespace gltf_detail {

struct D3 {
    double x, y, z;
};

// A quaternion in glTF's order of components.
struct Q {
    double x, y, z, w;
};

constexpr double pi_d = 3.14159265358979323846;

// The engine's axes into glTF's: z changes sign.
D3 point_to_gltf(const Vector& v);

// scene/vec3.h's arithmetic for D3, which callers also give as braced lists.
inline double length(const D3& v) { return vec3::length(v); }
inline D3 unit(const D3& v) { return vec3::unit(v); }  // the zero vector stays zero
inline D3 cross(const D3& a, const D3& b) { return vec3::cross(a, b); }

// `q` or its negation, whichever is on the side of `previous` (four numbers,
// x y z w), so that slerp between them takes the short way the engine took.
Q same_side(const Q& q, const double* previous);

// An object's rotation in glTF's axes.
Q object_rotation(const Quaternion& rotate);

// The rotation of a glTF camera node (looking down its -Z with +Y up) from the
// engine's view matrix, whose rows are the camera's right, up and forward axes.
Q camera_rotation(const Matrix& view);

// The rotation of a spot light's node, which shines down its -Z, towards
// `direction`; the identity for a zero direction.
Q spot_rotation(const D3& direction);

// The horizontal field of view (degrees) as glTF's vertical one (radians), kept
// inside the open range glTF allows.
double vertical_fov(double fov_degrees, double aspect);

}  // namespace gltf_detail
