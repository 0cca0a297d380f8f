// The motion loader of the native format: the frame range and the keyframer
// nodes with their tracks, appended to the keyframer list in file order.
#include <cstdlib>
#include <iterator>

#include "scene/engine.h"
#include "scene/errors.h"
#include "scene/io/vrn.h"
#include "scene/io/vrn_format.h"
#include "scene/io/vrn_load.h"
#include "scene/io/vrn_track.h"

namespace vrn {

namespace {

int read_frames(Reader& r, Scene* scene) {
    float start, end;
    if (!r.f32(&start) || !r.f32(&end)) return err_badfile;
    scene->frame_start = start;
    scene->frame_end = end;
    return err_ok;
}

void free_block(Track** block, int32_t slots) {
    for (int32_t i = 0; i < slots; ++i) scene_free_track(block[i]);
    std::free(block);
}

// The node's tracks go into the slots of its block in file order. The node joins
// the list only once its tracks are all read, so a failure leaves nothing of it.
// A world record id that names no record of the node's kind gives the node no
// record; the update and the dumps pass such nodes over.
int read_node(Reader& r, Scene* scene, const NodeChunk& kind) {
    int32_t id, parent, record_id;
    if (!r.i32(&id) || !r.i32(&parent) || !r.i32(&record_id)) return err_badfile;
    Track** block = scene_alloc_tracks(kind.node_type);
    if (!block) return err_nomem;
    for (int32_t i = 0; i < kind.num_tracks; ++i) {
        if (int err = read_track(r, kind.tracks[i], &block[i])) {
            free_block(block, kind.num_tracks);
            return err;
        }
    }
    void* record = find_record_by_id(scene, record_id, kind.world_type);
    if (scene_add_track(static_cast<int32_t>(kind.node_type), id, parent, block, record) !=
        err_ok) {
        free_block(block, kind.num_tracks);
        return err_nomem;
    }
    return err_ok;
}

// The body reader of the node chunk node_chunks[index].
template <size_t index>
int read_node_chunk(Reader& r, Scene* scene) {
    return read_node(r, scene, node_chunks[index]);
}

template <size_t index>
constexpr BodyEntry node_entry() {
    return {node_chunks[index].chunk, read_node_chunk<index>};
}

constexpr BodyEntry motion_table[] = {
    {chunk_frames, read_frames},
    node_entry<0>(),
    node_entry<1>(),
    node_entry<2>(),
    node_entry<3>(),
    node_entry<4>(),
    node_entry<5>(),
    node_entry<6>(),
};
static_assert(std::size(motion_table) == std::size(node_chunks) + 1);

}  // namespace

int load_vrn_motion(std::FILE* stream) {
    Scene* scene = nullptr;
    if (scene_get_current(&scene) != err_ok || !scene) return err_notloaded;
    return walk_chunks(stream, scene, motion_table);
}

}  // namespace vrn
