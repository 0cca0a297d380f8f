// scene/io/bulk_array.h: the big arrays of a load (vertices, faces), with their
// memory paid for at once.
//
// A fresh process (or a heap the C library has just given back to the system)
// pays the kernel one page fault for every page a loader first writes: on a big
// mesh that costs several times the reading itself. The arrays come from malloc
// as the engine's ownership rules ask (free() releases them), but a big one is
// laid on huge-page boundaries where the kernel offers huge pages, and its pages
// are faulted in by one call before the loader fills them.
#pragma once
#include <cstddef>

namespace scene_io {

// `bytes` bytes from malloc (or posix_memalign), uninitialised; null when the
// memory cannot be had or `bytes` is 0. Only ask for what the file has been
// checked to fill: the pages are committed at once.
void* bulk_array(size_t bytes);

}  // namespace scene_io
