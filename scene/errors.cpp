// scene/errors.cpp: texts of the result codes.
#include "scene/errors.h"

namespace {

// Indexed by code 0-15; 0 has no text of its own.
constexpr const char* texts[] = {
    "internal error",
    "not enough memory",
    "file not found",
    "corrupted file",
    "unsupported version",
    "unsupported format",
    "invalid frame number",
    "invalid object name",
    "no frames in keyframer",
    "scene not loaded",
    "null pointer assignment",
    "invalid parameter",
    "less than 2 keys in spline",
    "cannot inverse singular matrix",
    "bad object id",
    "object already exist",
};

constexpr int num_texts = sizeof(texts) / sizeof(texts[0]);

}  // namespace

const char* scene_error_text(int code) {
    if (code < 0 || code >= num_texts) return "internal error";
    return texts[code];
}
