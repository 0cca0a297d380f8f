// scene/tracks.h: key tracks: set-up of the spline tangents and rotation controls
// after loading, and evaluation at a frame.
//
// Evaluators return 6 for a negative frame and 10 for a null track or one without
// keys (hide then stores 0); the output is untouched on errors. They change
// nothing but the track's search cursor (Track::last).
#pragma once
#include "scene/export.h"
#include <cstdint>
#include "scene/records.h"

// Tangents of a position, scale, colour, fov or roll track from its keys'
// tension, continuity and bias. 10 without keys, 12 for one key.
KELPOSCENE_API int spline_init(Track* track);

// The easing curve between a key with ease-from a and the next with ease-to b.
KELPOSCENE_API float spline_ease(float t, float a, float b);

// Hermite evaluation. Scalar (fov, roll) and vector (position, scale) tracks
// repeat with the repeat and loop flags; colour tracks do not.
KELPOSCENE_API int track_eval_scalar(Track* track, float frame, float* out);
KELPOSCENE_API int track_eval_vector(Track* track, float frame, Vector* out);
KELPOSCENE_API int track_eval_color(Track* track, float frame, Color* out);
// Step evaluation: hidden or not (repeating), and the morph partners (not
// repeating).
KELPOSCENE_API int track_eval_hide(Track* track, float frame, int32_t* out);
KELPOSCENE_API int track_eval_morph(Track* track, float frame, Morph* out);

// Control quaternions of a rotation track whose keys carry quat and val.
// 10 without keys, 12 for one key.
KELPOSCENE_API int spline_init_rotation(Track* track);
// The orientation at a frame: spherical spline, or slerp between neighbouring
// keys with opt_slerp; repeats with the repeat and loop flags.
KELPOSCENE_API int track_eval_rotation(Track* track, float frame, Quaternion* out);
// The spherical spline alone, with extra turns between keys whose accumulated
// angles differ by a full turn or more.
KELPOSCENE_API int spline_eval_rotation(Track* track, float frame, Quaternion* out);
