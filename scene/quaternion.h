// scene/quaternion.h: operations on the engine's quaternions (w, x, y, z).
//
// Quaternions and matrices are passed by address, numbers by value; an output may
// be the same record as an input. Functions with a quaternion or matrix result
// return their output.
#pragma once
#include "scene/export.h"
#include "scene/vecmath.h"

KELPOSCENE_API Quaternion* quat_make(float w, float x, float y, float z, Quaternion* out);
KELPOSCENE_API Quaternion* quat_identity(Quaternion* out);  // (1, 0, 0, 0)
KELPOSCENE_API Quaternion* quat_zero(Quaternion* out);
KELPOSCENE_API Quaternion* quat_copy(const Quaternion* src, Quaternion* dst);
KELPOSCENE_API void quat_print(const Quaternion* q);  // "w: %9.3f x: %9.3f y: %9.3f z: %9.3f\n"
KELPOSCENE_API Quaternion* quat_add(const Quaternion* a, const Quaternion* b, Quaternion* out);
KELPOSCENE_API Quaternion* quat_sub(const Quaternion* a, const Quaternion* b, Quaternion* out);
// Hamilton product a b: the rotation b followed by a.
KELPOSCENE_API Quaternion* quat_mul(const Quaternion* a, const Quaternion* b, Quaternion* out);
KELPOSCENE_API Quaternion* quat_square(const Quaternion* q, Quaternion* out);
KELPOSCENE_API float quat_length(const Quaternion* q);
KELPOSCENE_API float quat_dot(const Quaternion* a, const Quaternion* b);
KELPOSCENE_API float quat_cos_angle(const Quaternion* a, const Quaternion* b);
KELPOSCENE_API Quaternion* quat_scale(const Quaternion* q, float s, Quaternion* out);
// q scaled to length len; the zero quaternion gives the identity.
KELPOSCENE_API Quaternion* quat_rescale(const Quaternion* q, float len, Quaternion* out);
KELPOSCENE_API Quaternion* quat_normalize(const Quaternion* q, Quaternion* out);  // q must not be zero
KELPOSCENE_API int quat_equal(const Quaternion* a, const Quaternion* b);          // 1 when exactly equal
KELPOSCENE_API Quaternion* quat_inverse(const Quaternion* q, Quaternion* out);    // q must not be zero
KELPOSCENE_API Quaternion* quat_unit_inverse(const Quaternion* q, Quaternion* out);
KELPOSCENE_API Quaternion* quat_exp(const Quaternion* q, Quaternion* out);  // w of q is not used
KELPOSCENE_API Quaternion* quat_log(const Quaternion* q, Quaternion* out);
// The logarithm of the rotation from a to b.
KELPOSCENE_API Quaternion* quat_lndif(const Quaternion* a, const Quaternion* b, Quaternion* out);
// Spherical interpolation from a (t = 0) to b (t = 1) along the shorter arc, the
// arc lengthened by spin half-turns in quaternion space.
KELPOSCENE_API Quaternion* quat_slerp(const Quaternion* a, const Quaternion* b, float spin, float t,
                       Quaternion* out);
// The same along the arc from a to b as given, whichever is shorter; a spin of n
// makes n extra full turns of the rotation.
KELPOSCENE_API Quaternion* quat_slerp_spin(const Quaternion* a, const Quaternion* b, float spin, float t,
                            Quaternion* out);
// (cos angle/2, axis sin angle/2); the axis is not normalized.
KELPOSCENE_API Quaternion* quat_from_axis_angle(float angle, float x, float y, float z, Quaternion* out);
// Angle in radians and unit axis; an axis of (0, 0, 0) for a rotation near zero.
KELPOSCENE_API void quat_to_axis_angle(const Quaternion* q, float* angle, float* x, float* y, float* z);
KELPOSCENE_API Matrix* quat_to_matrix(const Quaternion* q, Matrix* out);     // translation 0
KELPOSCENE_API Matrix* quat_to_invmatrix(const Quaternion* q, Matrix* out);  // its transpose
// The quaternion q with quat_to_invmatrix(q) = m.
KELPOSCENE_API Quaternion* quat_from_matrix(const Matrix* m, Quaternion* out);
