// Big load arrays from malloc, on huge pages where the kernel offers them, their
// pages faulted in by one call instead of one fault per page.
#include "scene/io/bulk_array.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace scene_io {

namespace {

// Below this a block usually comes from pages the heap already has, and the
// system call costs more than the few faults it would save.
constexpr size_t populate_from = 64 * 1024;
// The huge page of x86-64 and arm64 with 4 KiB pages.
constexpr size_t huge_page = 2 * 1024 * 1024;
constexpr size_t small_page = 4096;
// A block's last, partly filled huge page is worth a huge page of its own once
// the block fills a quarter of it: clearing the unused rest costs less than the
// small pages' faults would (about 0.4 against 3 us per 4 KiB here). What this
// commits beyond the block is below three quarters of a huge page.
constexpr size_t huge_tail_from = huge_page / 4;

uintptr_t round_up(uintptr_t at, size_t to) { return (at + to - 1) & ~uintptr_t{to - 1}; }
uintptr_t round_down(uintptr_t at, size_t to) { return at & ~uintptr_t{to - 1}; }

// Faults in every page that lies wholly inside the block. A kernel without
// the request (before 5.14) refuses it, and the pages come in as they are
// first written.
void populate(void* block, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const auto start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = round_up(start, small_page);
    const uintptr_t last = round_down(start + bytes, small_page);
    if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)bytes;
#endif
}

// The bytes of huge pages a block of `bytes` is laid on: its whole huge pages,
// and the last one if the block fills enough of it; 0 for small pages only.
size_t huge_bytes(size_t bytes) {
    size_t whole = round_down(bytes, huge_page);
    return bytes - whole >= huge_tail_from ? whole + huge_page : whole;
}

}  // namespace

void* bulk_array(size_t bytes) {
    if (bytes == 0) return nullptr;
    if (bytes < populate_from) return std::malloc(bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Aligned to its huge pages, which the kernel then backs as such (where it
    // offers them: with huge pages off the hint is refused and changes nothing).
    if (const size_t huge = huge_bytes(bytes)) {
        const size_t size = bytes > huge ? bytes : huge;
        void* block = nullptr;
        if (posix_memalign(&block, huge_page, size) != 0) return nullptr;
        madvise(block, huge, MADV_HUGEPAGE);
        populate(block, size);
        return block;
    }
#endif
    void* block = std::malloc(bytes);
    if (block) populate(block, bytes);
    return block;
}

}  // namespace scene_io
