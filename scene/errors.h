// scene/errors.h: the result codes of the engine's operations.
#pragma once
#include "scene/export.h"

// Every engine operation returns one of these as a plain int: 0 for success, a
// small positive number for each kind of failure. Codes 7, 14 and 15 have texts
// but nothing returns them.
enum ErrorCode : int {
    err_ok = 0,
    err_nomem = 1,       // "not enough memory"
    err_nofile = 2,      // "file not found"
    err_badfile = 3,     // "corrupted file"
    err_badver = 4,      // "unsupported version"
    err_badformat = 5,   // "unsupported format"
    err_badframe = 6,    // "invalid frame number"
    err_badname = 7,     // "invalid object name"
    err_noframes = 8,    // "no frames in keyframer"
    err_notloaded = 9,   // "scene not loaded"
    err_nullptr = 10,    // "null pointer assignment"
    err_badparam = 11,   // "invalid parameter"
    err_spline = 12,     // "less than 2 keys in spline"
    err_singular = 13,   // "cannot inverse singular matrix"
    err_badid = 14,      // "bad object id"
    err_exists = 15,     // "object already exist"
    err_internal = 256,  // "internal error"
};

// The fixed English text of a code; "internal error" for every value without a
// text of its own, 0 included. Never null.
KELPOSCENE_API const char* scene_error_text(int code);
