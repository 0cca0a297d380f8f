// Loading and saving scenes through the format table: the target scene is the
// engine's current scene while a reader or writer works on it, and the scene
// that was current before is current again afterwards.
#include <cstdio>
#include <cstring>

#include "fileio/regular_file.h"
#include "scene/scene.h"

namespace {

using FormatOp = int (*)(std::FILE*);

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_tag(const char* extension, const char* tag) {
    size_t n = std::strlen(tag);
    if (std::strlen(extension) != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (upper(extension[i]) != tag[i]) return false;
    return true;
}

// The operation of `format`; null without a format or when it lacks the
// operation.
FormatOp operation(const SceneFormat* format, FormatOp SceneFormat::*op) {
    return format ? format->*op : nullptr;
}

FormatOp choose(const char* name, FormatOp SceneFormat::*op) {
    return operation(scene_format_of(name), op);
}

// The scene that is current, to be made current again after a call; with none
// the target scene stays current.
struct CurrentScene {
    Scene* saved = nullptr;
    CurrentScene() { scene_get_current(&saved); }
    void restore() const {
        if (saved) scene_set_current(saved);
    }
};

void compute_all_normals(Scene* scene) {
    for (WorldNode* node = scene->world; node; node = node->next)
        if (node->type == world_object) scene_compute_normals(static_cast<Object*>(node->record));
}

// Runs a reader on the target scene, leaving the stream open.
int read_with(FormatOp op, std::FILE* stream, Scene* scene) {
    scene_set_current(scene);
    return op(stream);
}

// The world half of a load from an open stream at offset 0.
int load_world_from(std::FILE* stream, FormatOp load, Scene* scene) {
    CurrentScene before;
    if (int err = read_with(load, stream, scene)) {
        before.restore();
        if (scene->world) scene_free_world(scene);
        return err;
    }
    scene_compute_bounds();
    if (scene_get_options() & opt_normals) compute_all_normals(scene);
    before.restore();
    return err_ok;
}

// The keyframer half of a load from an open stream at offset 0.
int load_motion_from(std::FILE* stream, FormatOp load, Scene* scene) {
    CurrentScene before;
    if (int err = read_with(load, stream, scene)) {
        before.restore();
        if (scene->keyframer) scene_free_motion(scene);
        return err;
    }
    scene_set_frame(0.0f);
    scene_update();
    before.restore();
    return err_ok;
}

// A scene file opened for reading: only a regular file within the size limit
// (without waiting for a FIFO's writer); null for anything else, a file that
// cannot be opened for reading.
std::FILE* open_scene_file(const char* name) { return fileio::fopen_regular(name); }

// The load's result, with the stream closed.
int closing(std::FILE* stream, int result) {
    std::fclose(stream);
    return result;
}

}  // namespace

const SceneFormat* scene_format_of(const char* name) {
    if (!name) return nullptr;
    // The file's own name: a directory's dots say nothing of the format.
    const char* slash = std::strrchr(name, '/');
    const char* leaf = slash ? slash + 1 : name;
    const char* dot =
        scene_get_options() & opt_compat ? std::strrchr(leaf, '.') : std::strchr(leaf, '.');
    if (!dot) return nullptr;
    for (const SceneFormat& format : scene_formats)
        if (same_tag(dot + 1, format.tag)) return &format;
    return nullptr;
}

int scene_load_world(const char* name, Scene* scene) {
    if (!scene) return err_nullptr;
    FormatOp load = choose(name, &SceneFormat::load_world);
    if (!load) return err_badformat;
    *scene = Scene{};
    std::FILE* stream = open_scene_file(name);
    if (!stream) return err_nofile;
    return closing(stream, load_world_from(stream, load, scene));
}

int scene_load_motion(const char* name, Scene* scene) {
    if (!scene || !scene->world) return err_notloaded;
    FormatOp load = choose(name, &SceneFormat::load_motion);
    if (!load) return err_badformat;
    std::FILE* stream = open_scene_file(name);
    if (!stream) return err_nofile;
    return closing(stream, load_motion_from(stream, load, scene));
}

// scene_load_world and then scene_load_motion, with the file opened once: for a
// small file, opening it costs as much as reading it.
int scene_load(const char* name, Scene* scene) {
    if (!scene) return err_nullptr;
    FormatOp load_world = choose(name, &SceneFormat::load_world);
    if (!load_world) return err_badformat;
    *scene = Scene{};
    std::FILE* stream = open_scene_file(name);
    if (!stream) return err_nofile;
    if (int err = load_world_from(stream, load_world, scene)) return closing(stream, err);
    if (!scene->world) return closing(stream, err_notloaded);
    FormatOp load_motion = choose(name, &SceneFormat::load_motion);
    if (!load_motion) return closing(stream, err_badformat);
    // Back to the start, as a stream of its own would be.
    if (std::fseek(stream, 0, SEEK_SET) != 0) return closing(stream, err_badfile);
    std::clearerr(stream);
    return closing(stream, load_motion_from(stream, load_motion, scene));
}

int scene_load_stream(std::FILE* stream, const SceneFormat* format, Scene* scene) {
    if (!scene || !stream) return err_nullptr;
    FormatOp load_world = operation(format, &SceneFormat::load_world);
    FormatOp load_motion = operation(format, &SceneFormat::load_motion);
    if (!load_world || !load_motion) return err_badformat;
    *scene = Scene{};
    if (int err = load_world_from(stream, load_world, scene)) return err;
    if (!scene->world) return err_notloaded;
    if (std::fseek(stream, 0, SEEK_SET) != 0) return err_badfile;
    std::clearerr(stream);
    return load_motion_from(stream, load_motion, scene);
}

int scene_save_stream(std::FILE* stream, const SceneFormat* format, Scene* scene) {
    if (!scene || !scene->world) return err_notloaded;
    if (!stream) return err_nullptr;
    FormatOp save = operation(format, &SceneFormat::save);
    if (!save) return err_badformat;
    CurrentScene before;
    scene_set_current(scene);
    const int result = save(stream);
    before.restore();
    return result;
}

// A save's buffered data reaches the file only when it is closed; a close that
// fails (a full disk, say) is a failed save, not a success.
int scene_save(const char* name, Scene* scene) {
    if (!scene || !scene->world) return err_notloaded;
    const SceneFormat* format = scene_format_of(name);
    if (!operation(format, &SceneFormat::save)) return err_badformat;
    std::FILE* stream = std::fopen(name, "wb");
    if (!stream) return err_internal;
    const int result = scene_save_stream(stream, format, scene);
    const bool closed = std::fclose(stream) == 0;
    return result == err_ok && !closed ? err_internal : result;
}
