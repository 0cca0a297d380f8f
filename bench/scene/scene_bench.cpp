// Scene engine benchmarks: normals of meshes of growing size (time should grow
// linearly with the faces), and the transform pass of scene_update over 100 000
// vertices beside a plain copy of the same vertex array.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "scene/scene.h"

namespace {

// A grid mesh of about `faces` triangles: two per cell, vertices shared.
Object* grid_mesh(int faces) {
    // Cells are filled row by row until the face count is reached. The + 2 adds the extra row of
    // vertices that closes the last row of cells and rounds the division up, so the grid has room
    // for every face: 1000 faces give 1000 / 198 + 2 = 7 rows, whose 6 x 99 cells could hold 1188
    // triangles.
    const int cols = 100;
    const int rows = faces / (2 * (cols - 1)) + 2;
    auto* o = static_cast<Object*>(std::calloc(1, sizeof(Object)));
    o->num_vertices = cols * rows;
    o->vertices = static_cast<Vertex*>(std::calloc(o->num_vertices, sizeof(Vertex)));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            o->vertices[r * cols + c].pos = {c * 1.0f, r * 1.0f, ((c * 7 + r * 3) % 5) * 0.2f};
    o->faces = static_cast<Face*>(std::calloc(faces, sizeof(Face)));
    int n = 0;
    for (int r = 0; r + 1 < rows && n < faces; ++r)
        for (int c = 0; c + 1 < cols && n < faces; ++c) {
            int v = r * cols + c;
            // Both triangles wind the same way, so their normals agree across the cell; for v = 0
            // they are 0, 1, 100 and 1, 101, 100.
            int quads[2][3] = {{v, v + 1, v + cols}, {v + 1, v + cols + 1, v + cols}};
            // The limit is tested per triangle, so an odd count can end halfway through a cell
            // without writing past the array.
            for (int k = 0; k < 2 && n < faces; ++k, ++n) {
                Face* f = &o->faces[n];
                f->a = quads[k][0];
                f->b = quads[k][1];
                f->c = quads[k][2];
                // These point into the vertex array, which must stay where it is for as long as
                // the faces are used.
                f->pa = &o->vertices[f->a];
                f->pb = &o->vertices[f->b];
                f->pc = &o->vertices[f->c];
            }
        }
    o->num_faces = n;
    return o;
}

void free_mesh(Object* o) {
    std::free(o->vertices);
    std::free(o->faces);
    std::free(o);
}

void BM_ComputeNormals(benchmark::State& state) {
    Object* mesh = grid_mesh(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene_compute_normals(mesh);
        benchmark::DoNotOptimize(mesh->vertices[0].normal);
    }
    state.SetComplexityN(mesh->num_faces);
    state.counters["faces"] = mesh->num_faces;
    // The rate is faces per second over all iterations, and kInvert turns it into seconds per
    // face: 1000 faces in 20 microseconds give 2e-8, displayed as 20n.
    state.counters["ns_per_face"] = benchmark::Counter(
        static_cast<double>(mesh->num_faces),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    free_mesh(mesh);
}
BENCHMARK(BM_ComputeNormals)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

constexpr int vertices = 100000;

// The demo's set-up in miniature: one animated mesh seen through a camera.
struct TransformScene {
    Scene* scene = nullptr;
    Object* mesh = nullptr;
    Camera* camera = nullptr;

    TransformScene() {
        scene_init(opt_hierarchy | opt_morph | opt_transform);
        scene_alloc(&scene);
        // The calls below that add objects, tracks and the camera take no scene, so the current
        // one has to be set first.
        scene_set_current(scene);
        mesh = static_cast<Object*>(std::calloc(1, sizeof(Object)));
        mesh->name = scene_strdup("Mesh");
        mesh->num_vertices = vertices;
        mesh->vertices = static_cast<Vertex*>(std::calloc(vertices, sizeof(Vertex)));
        for (int i = 0; i < vertices; ++i)
            mesh->vertices[i].pos = {i * 0.001f, (i % 317) * 0.01f, (i % 101) * 0.02f};
        // calloc left the scale at zero, which would flatten the mesh to a point.
        mesh->scale = {1, 1, 1};
        camera = static_cast<Camera*>(std::calloc(1, sizeof(Camera)));
        camera->name = scene_strdup("Camera01");
        camera->id = 1;
        camera->position = {0, 5, -100};
        camera->fov = 60;
        camera->width = 320;
        camera->height = 200;
        camera->aspect = 0.75f;
        scene_add_world(world_object, mesh);
        scene_add_world(world_camera, camera);
        Track** object_tracks = scene_alloc_tracks(node_object);
        object_tracks[slot_position] = two_key_track(0, 0, 0, 10, 5, 0);
        scene_add_track(node_object, 0, -1, object_tracks, mesh);
        scene_add_track(node_camera, 1, -1, scene_alloc_tracks(node_camera), camera);
        scene->frame_end = 100;
        scene_set_camera(camera);
    }
    // The mesh and the camera were handed to the scene and are not freed here. scene_free leaves
    // the Scene block itself, which is freed separately, and the options then go back to none.
    ~TransformScene() {
        scene_free(scene);
        std::free(scene);
        scene_init(0);
    }

    // A straight move from the first point at frame 0 to the second at frame 100, the scene's last
    // frame.
    static Track* two_key_track(float x0, float y0, float z0, float x1, float y1, float z1) {
        auto* track = static_cast<Track*>(std::calloc(1, sizeof(Track)));
        for (int i = 0; i < 2; ++i) {
            auto* key = static_cast<Key*>(std::calloc(1, sizeof(Key)));
            key->frame = i * 100.0f;
            key->val[0] = i ? x1 : x0;
            key->val[1] = i ? y1 : y0;
            key->val[2] = i ? z1 : z0;
            track_append_key(track, key);
        }
        // Runs once both keys are in the track, since the spline is worked out from them.
        spline_init(track);
        return track;
    }
};

using Clock = std::chrono::steady_clock;

// Time of one plain copy of the vertex array, the floor a pass over it can reach.
double copy_seconds(const Vertex* src, Vertex* dst) {
    const int reps = 200;
    auto start = Clock::now();
    for (int i = 0; i < reps; ++i) {
        std::memcpy(dst, src, vertices * sizeof(Vertex));
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / reps;
}

void BM_UpdateTransform(benchmark::State& state) {
    TransformScene s;
    std::vector<Vertex> copy(vertices);
    float frame = 0;
    auto start = Clock::now();
    for (auto _ : state) {
        scene_set_frame(frame);
        // Frames run from 0 to 98 and start over, so no two updates in a row see the same frame
        // and the moving mesh has a new position each time.
        frame = frame < 98 ? frame + 1 : 0;
        scene_update();
        benchmark::DoNotOptimize(s.mesh->vertices[vertices - 1].tpos);
    }
    // Taken before copy_seconds runs, so that the copies don't count towards the pass.
    double pass = std::chrono::duration<double>(Clock::now() - start).count() /
                  static_cast<double>(state.iterations());
    state.counters["vertices"] = vertices;
    // The pass as a multiple of a plain copy: 300 microseconds against 100 would give 3.
    state.counters["x_copy"] = pass / copy_seconds(s.mesh->vertices, copy.data());
}
BENCHMARK(BM_UpdateTransform)->Unit(benchmark::kMicrosecond);

void BM_CopyVertices(benchmark::State& state) {
    // Both vectors are filled with zeros here, so their pages are already in memory when the
    // timing starts.
    std::vector<Vertex> src(vertices), dst(vertices);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), vertices * sizeof(Vertex));
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = vertices;
}
BENCHMARK(BM_CopyVertices)->Unit(benchmark::kMicrosecond);

}  // namespace
