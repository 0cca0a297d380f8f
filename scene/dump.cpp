// scene/dump.cpp: the diagnostic dumps of the current scene's two lists.
//
// Each line or fragment is one printf call, so that the output is exactly what
// the format strings say. The dumps only read: the tracks' search cursors are
// left where the evaluators put them.
#include <cstdio>
#include "scene/engine.h"
#include "scene/engine_state.h"
#include "scene/scene.h"
#include "scene/world_records.h"

namespace {

// Printed for a text that is not there (a record without a name, a map without a
// file, a morph key whose object is missing, a node without a world record),
// where printf would be handed a null pointer. An empty text names nothing
// either: the native format stores a missing name as an empty one, and a file
// saved and loaded again dumps as it did.
constexpr const char* absent = "(none)";

// The pointer is tested before the first character, so a null text is never read. The result is
// `text` itself or the constant, so there is nothing to free.
const char* text_or_absent(const char* text) { return text && text[0] ? text : absent; }

// Words of the set bits of a flags field, in bit order.
struct FlagWord {
    // A mask, tested against the flags with &.
    int32_t bit;
    // Ends in a space, because the words of several set bits are printed one after another without
    // a separator.
    const char* word;
};

// Table order is print order: with object_hidden and object_morph set the line reads "hidden morph
// ". A bit without a row here prints nothing.
constexpr FlagWord object_flag_words[] = {
    {object_hidden, "hidden "},
    {object_display_hidden, "display-hidden "},
    {object_dummy, "dummy "},
    {object_morph, "morph "},
};

constexpr FlagWord material_flag_words[] = {
    {material_twosided, "twosided "},
    {material_soften, "soften "},
    {material_wireframe, "wireframe "},
    {material_transparency_add, "transparency add "},
};

constexpr FlagWord map_flag_words[] = {
    {map_mirror, "mirror "},
    {map_negative, "negative "},
};

// N is deduced from the table, so tables of different lengths need no count argument. Flags of 0
// print nothing; callers that want "none" test for 0 first.
template <size_t N>
void print_flag_words(int32_t flags, const FlagWord (&words)[N]) {
    for (const FlagWord& w : words)
        if (flags & w.bit) std::printf("%s", w.word);
}

// Indexed by shading - shading_flat, so the words must keep the order of the shading constants: a
// value one above shading_flat prints "gouraud".
constexpr const char* shading_words[] = {"flat", "gouraud", "phong", "metal"};

void print_shading(int32_t shading) {
    // Keeps the index inside the table. A value outside the range prints no word and leaves the
    // caller's label standing alone.
    if (shading >= shading_flat && shading <= shading_metal)
        std::printf("%s", shading_words[shading - shading_flat]);
}

// ---- world dump ------------------------------------------------------------

void print_xyz(const char* format, const Vector& v) {
    // `format` must hold exactly three floating-point conversions, taken in the order x, y, z.
    // With %9.3f a value of 1.5 fills nine columns, four spaces and then 1.500.
    std::printf(format, double(v.x), double(v.y), double(v.z));
}

void print_rgb(const char* format, const Color& c) {
    // As in print_xyz, `format` must take three floating-point values, here r, g, b.
    std::printf(format, double(c.r), double(c.g), double(c.b));
}

void dump_camera(const Camera* c) {
    std::printf("<<camera>> name: %s, id: %d\n", text_or_absent(c->name), c->id);
    std::printf("  parents:     %d, %d\n", c->parent1, c->parent2);
    print_xyz("  position:    x: %9.3f, y: %9.3f, z: %9.3f\n", c->position);
    print_xyz("  target:      x: %9.3f, y: %9.3f, z: %9.3f\n", c->target);
    std::printf("  fov:            %9.3f\n", double(c->fov));
    // The second newline leaves the blank line that parts this record from the next one.
    std::printf("  roll:           %9.3f\n\n", double(c->roll));
}

void dump_light(const Light* l) {
    // Only light_omni takes the short form, with one parent and no target, roll or cone. Every
    // other kind value goes on to the spot light text below.
    if (l->kind == light_omni) {
        std::printf("<<omni light>> name: %s, id: %d\n", text_or_absent(l->name), l->id);
        std::printf("  parent:      %d\n", l->parent1);
        print_xyz("  position:    x: %9.3f, y: %9.3f, z: %9.3f\n", l->position);
        print_rgb("  color:       r: %9.3f, g: %9.3f, b: %9.3f\n\n", l->color);
        return;
    }
    std::printf("<<spot light>> name: %s, id: %d\n", text_or_absent(l->name), l->id);
    std::printf("  parents:     %d, %d\n", l->parent1, l->parent2);
    print_xyz("  position:    x: %9.3f, y: %9.3f, z: %9.3f\n", l->position);
    print_xyz("  target:      x: %9.3f, y: %9.3f, z: %9.3f\n", l->target);
    print_rgb("  color:       r: %9.3f, g: %9.3f, b: %9.3f\n", l->color);
    std::printf("  roll:           %9.3f\n", double(l->roll));
    std::printf("  hotspot:        %9.3f\n", double(l->hotspot));
    std::printf("  falloff:        %9.3f\n\n", double(l->falloff));
}

void dump_object(const Object* o) {
    std::printf("<<object>> name: %s, id: %d\n", text_or_absent(o->name), o->id);
    std::printf("  parent:      %d\n", o->parent);
    std::printf("  vertices:    %d, faces: %d\n", o->num_vertices, o->num_faces);
    print_xyz("  pivot:       x: %9.3f, y: %9.3f, z: %9.3f\n", o->pivot);
    print_xyz("  translate:   x: %9.3f, y: %9.3f, z: %9.3f\n", o->translate);
    print_xyz("  scale:       x: %9.3f, y: %9.3f, z: %9.3f\n", o->scale);
    // Printed directly rather than through print_xyz, which has no place for the fourth component
    // w.
    std::printf("  rotate:      x: %9.3f, y: %9.3f, z: %9.3f, w: %9.3f\n", double(o->rotate.x),
                double(o->rotate.y), double(o->rotate.z), double(o->rotate.w));
    std::printf("  flags:       ");
    // "none" stands for a field of exactly 0. If only bits without a table row are set, the rest
    // of the line stays empty.
    if (o->flags == 0)
        std::printf("none");
    else
        print_flag_words(o->flags, object_flag_words);
    std::printf("\n  matrix:\n");
    // Points at rows of four floats. In the labels the first letter is the row and the second the
    // column, so m[0][3] prints as xw and m[2][0] as zx.
    const float(*m)[4] = o->matrix.m;
    std::printf("    xx: %9.3f xy: %9.3f xz: %9.3f xw: %9.3f\n", double(m[0][0]), double(m[0][1]),
                double(m[0][2]), double(m[0][3]));
    std::printf("    yx: %9.3f yy: %9.3f yz: %9.3f yw: %9.3f\n", double(m[1][0]), double(m[1][1]),
                double(m[1][2]), double(m[1][3]));
    std::printf("    zx: %9.3f zy: %9.3f zz: %9.3f zw: %9.3f\n", double(m[2][0]), double(m[2][1]),
                double(m[2][2]), double(m[2][3]));
    std::printf("\n");
    // The counts stay when scene_free_mesh takes the arrays away: only arrays that
    // are there are listed.
    std::printf("  vertex list:\n");
    // The pointer is tested before the count, so a missing array leaves the heading with no rows
    // under it, even if the count printed above is not 0.
    for (int32_t i = 0; o->vertices && i < o->num_vertices; ++i) {
        const Vertex& v = o->vertices[i];
        std::printf("    x: %9.3f, y: %9.3f, z: %9.3f, u: %4.3f, v: %4.3f\n", double(v.pos.x),
                    double(v.pos.y), double(v.pos.z), double(v.u), double(v.v));
    }
    std::printf("  face list:\n");
    // Tested apart from the vertices: an object that has only one of its two arrays still lists
    // that one.
    for (int32_t j = 0; o->faces && j < o->num_faces; ++j) {
        const Face& f = o->faces[j];
        std::printf("    a: %3d b: %3d c: %3d, flags %3d, material: %3d\n", f.a, f.b, f.c, f.flags,
                    f.material);
    }
    std::printf("\n");
}

void dump_material(const Material* m) {
    std::printf("<<material>> name: %s, id: %d\n", text_or_absent(m->name), m->id);
    std::printf("  shading:     ");
    print_shading(m->shading);
    std::printf("\n  flags:       ");
    if (m->flags == 0)
        std::printf("none ");
    else
        print_flag_words(m->flags, material_flag_words);
    // The format opens with the newline that ends the flags line, since neither "none " nor the
    // flag words bring one.
    print_rgb("\n  ambient:            r: %9.3f, g: %9.3f, b: %9.3f\n", m->ambient);
    print_rgb("  diffuse:            r: %9.3f, g: %9.3f, b: %9.3f\n", m->diffuse);
    print_rgb("  specular:           r: %9.3f, g: %9.3f, b: %9.3f\n", m->specular);
    std::printf("  shininess:             %9.3f\n", double(m->shininess));
    std::printf("  shininess strength:    %9.3f\n", double(m->shin_strength));
    std::printf("  transparency:          %9.3f\n", double(m->transparency));
    std::printf("  trans. falloff:        %9.3f\n", double(m->trans_falloff));
    std::printf("  reflection blur:       %9.3f\n", double(m->refblur));
    std::printf("  self illumination:     %9.3f\n", double(m->self_illum));
    // The three maps are parts of the material, so their addresses are not null, as map_dump
    // requires. A map without a file is still printed in full.
    map_dump(&m->texture, "texture map:\n");
    map_dump(&m->bump, "bump map:\n");
    map_dump(&m->reflection, "reflection map:\n");
    std::printf("\n");
}

void dump_ambient(const Ambient* a) {
    std::printf("<<ambient>> name: %s, id: %d\n", text_or_absent(a->name), a->id);
    print_rgb("  color:       r: %9.3f, g: %9.3f, b: %9.3f\n\n", a->color);
}

void dump_world_node(const WorldNode* node) {
    const void* r = node->record;
    // A node without a record prints nothing, not even a heading.
    if (!r) return;
    // `r` carries no type of its own, so node->type alone decides the cast. Type and record must
    // agree, or the fields of one record would be read as those of another.
    switch (node->type) {
        case world_camera:
            dump_camera(static_cast<const Camera*>(r));
            break;
        case world_light:
            dump_light(static_cast<const Light*>(r));
            break;
        case world_object:
            dump_object(static_cast<const Object*>(r));
            break;
        case world_material:
            dump_material(static_cast<const Material*>(r));
            break;
        case world_ambient:
            dump_ambient(static_cast<const Ambient*>(r));
            break;
        default:
            break;
    }
}

// ---- keyframer dump --------------------------------------------------------

enum TrackForm : int32_t {
    form_scalar = 0,
    form_vector = 1,
    form_color = 2,
    form_rotation = 3,
    // The key's integer is the id of a world record, printed as that record's name.
    form_morph = 4,
    // The key's integer is a truth value: anything but 0 prints "yes".
    form_hide = 5,
};

// One track of a node's heading: the slot it is in, its label and how its keys
// print.
struct TrackLine {
    // Index into the node's `tracks` array. It is meaningful only for the node type of the
    // NodeDump that holds this line.
    int32_t slot;
    // Padded to 16 characters in every row, so that the key counts behind the labels line up.
    const char* label;
    int32_t form;
};

// The heading and the tracks, in dump order, of each node type.
struct NodeDump {
    uint32_t type;
    // A printf format that must take the id as %d first and the name as %s second, the order in
    // which dump_track_node passes them.
    const char* heading;
    TrackLine tracks[5];
    // Rows of `tracks` in use. The others are zero-filled, with a null label, and must not be
    // reached: a camera uses 3 of the 5.
    int32_t count;
};

// The table decides what is dumped for a node. A new node type needs a row here, or
// dump_track_node skips it, and a case in node_record_name, or its name prints as absent. More
// than five tracks would also need a larger array in NodeDump.
constexpr NodeDump node_dumps[] = {
    {node_camera,
     "<<camera source>> id: %d, name: %s\n",
     {{slot_position, "  position keys:", form_vector},
      {slot_camera_roll, "  roll keys:    ", form_scalar},
      {slot_camera_fov, "  fov keys:     ", form_scalar}},
     3},
    {node_camera_target,
     "<<camera target>> id: %d, name: %s\n",
     {{slot_position, "  position keys:", form_vector}},
     1},
    {node_light,
     "<<light source>> id: %d, name: %s\n",
     {{slot_position, "  position keys:", form_vector},
      {slot_light_color, "  color keys:   ", form_color}},
     2},
    {node_spotlight,
     "<<spotlight source>> id: %d, name: %s\n",
     {{slot_position, "  position keys:", form_vector},
      {slot_light_color, "  color keys:   ", form_color},
      {slot_spot_roll, "  roll keys:    ", form_scalar}},
     3},
    {node_light_target,
     "<<light target>> id: %d, name: %s\n",
     {{slot_position, "  position keys:", form_vector}},
     1},
    {node_object,
     "<<object track>> id: %d, name: %s\n",
     {{slot_position, "  position keys:", form_vector},
      {slot_object_rotation, "  rotation keys:", form_rotation},
      {slot_object_scale, "  scale keys:   ", form_vector},
      {slot_object_morph, "  morph keys:   ", form_morph},
      {slot_object_hide, "  hide keys:    ", form_hide}},
     5},
    {node_ambient,
     "<<ambient track>> id: %d, name: %s\n",
     {{slot_ambient_color, "  color keys:   ", form_color}},
     1},
};

// Searches the table row by row. The pointer returned refers to the constant table, so it stays
// valid and is not to be freed.
const NodeDump* node_dump_of(uint32_t type) {
    for (const NodeDump& d : node_dumps)
        if (d.type == type) return &d;
    return nullptr;
}

// The name of the world record a node animates.
const char* node_record_name(const TrackNode* node) {
    // A source node and its target node are both cast to the same record type, Camera or Light, so
    // the name comes from the camera or light itself. As in dump_world_node, the node's type must
    // match its record.
    const void* r = node->record;
    if (!r) return absent;
    switch (node->type) {
        case node_camera:
        case node_camera_target:
            return text_or_absent(static_cast<const Camera*>(r)->name);
        case node_light:
        case node_spotlight:
        case node_light_target:
            return text_or_absent(static_cast<const Light*>(r)->name);
        case node_object:
            return text_or_absent(static_cast<const Object*>(r)->name);
        case node_ambient:
            return text_or_absent(static_cast<const Ambient*>(r)->name);
        default:
            return absent;
    }
}

// The name of the world record a morph key goes to.
const char* morph_target_name(const Key* key) {
    // Starts null because the lookup's result is read from this pointer alone: if the call leaves
    // it untouched, the target counts as missing.
    WorldNode* node = nullptr;
    scene_find_by_id(key_get_int(key), &node);
    if (!node) return absent;
    RecordHeader h = world_record_header(node);
    // The name is used only when the header is marked valid.
    return h.valid ? text_or_absent(h.name) : absent;
}

// `form` decides how much of `val` is read: one float for a scalar, three for a vector or colour,
// four for a rotation. Morph and hide keys go through key_get_int instead, so the form must fit
// the track the key belongs to.
void dump_key(const Key* k, int32_t form) {
    const double frame = k->frame;
    const float* v = k->val;
    switch (form) {
        case form_scalar:
            std::printf("    frame: %9.3f  || value: %9.3f\n", frame, double(v[0]));
            break;
        case form_vector:
            std::printf("    frame: %9.3f  || x: %9.3f, y: %9.3f, z: %9.3f\n", frame, double(v[0]),
                        double(v[1]), double(v[2]));
            break;
        case form_color:
            std::printf("    frame: %9.3f  || r: %9.3f, g: %9.3f, b: %9.3f\n", frame, double(v[0]),
                        double(v[1]), double(v[2]));
            break;
        case form_rotation:
            // The axis as x, y, z and the accumulated angle as w.
            std::printf("    frame: %9.3f  || x: %9.3f, y: %9.3f, z: %9.3f, w: %9.3f\n", frame,
                        double(v[1]), double(v[2]), double(v[3]), double(v[0]));
            break;
        case form_morph:
            std::printf("    frame: %9.3f  || morph to: %s\n", frame, morph_target_name(k));
            break;
        case form_hide:
            std::printf("    frame: %9.3f  || hidden: ", frame);
            // The newline is part of both words, which ends the line begun by the call above.
            std::printf("%s", key_get_int(k) ? "yes\n" : "no\n");
            break;
        default:
            break;
    }
}

void dump_track_node(const TrackNode* node) {
    const NodeDump* d = node_dump_of(node->type);
    // A node type without a table row is passed over without output.
    if (!d) return;
    std::printf(d->heading, node->id, node_record_name(node));
    // A node without a track array still gets its heading and the closing blank line.
    for (int32_t i = 0; node->tracks && i < d->count; ++i) {
        const TrackLine& line = d->tracks[i];
        // A slot may be null: track_dump then returns at once, and not even the label appears.
        track_dump(node->tracks[line.slot], line.label, line.form);
    }
    std::printf("\n");
}

}  // namespace

// `map` must not be null, whereas track_dump accepts a null track. The label has to bring its own
// newline, as "bump map:\n" does, or the filename line would run on behind it.
void map_dump(const MaterialMap* map, const char* label) {
    std::printf("  %s", label);
    // A map file name prints as the file holds it, empty too; only a map
    // without one prints as absent.
    std::printf("    filename:  %s\n", map->filename ? map->filename : absent);
    std::printf("    flags:     ");
    // Flags of 0 leave this line empty; there is no "none" here as there is for objects and
    // materials.
    print_flag_words(map->flags, map_flag_words);
    // The field is printed as stored; no reciprocal is taken here.
    std::printf("\n    1/u scale: %9.3f\n", double(map->u_scale));
    std::printf("    1/v scale: %9.3f\n", double(map->v_scale));
    std::printf("    u offset:  %9.3f\n", double(map->u_offset));
    std::printf("    v offset:  %9.3f\n", double(map->v_offset));
    std::printf("    angle:     %9.3f\n", double(map->angle));
}

void track_dump(const Track* track, const char* label, int32_t form) {
    if (!track) return;
    std::printf("%s %3d, frames:%8.3f, flags: ", label, track->num_keys, double(track->frames));
    // Compared for equality, not tested as bits as in print_flag_words: a value that is neither
    // track_repeat nor track_loop exactly prints "none".
    std::printf("%s", track->flags == track_repeat ? "repeat\n"
                      : track->flags == track_loop ? "loop\n"
                                                   : "none\n");
    // Follows the links up to the null `next` and does not use num_keys, so the rows match the
    // printed count only if the list and the count were kept in step.
    for (const Key* k = track->keys; k; k = k->next) dump_key(k, form);
}

void scene_dump_world() {
    const Scene* scene = engine_state.scene;
    // Has to come before the test of scene->world, which reads through this pointer. The message
    // goes to standard output like the dump itself.
    if (!scene) {
        std::printf("error: scene not loaded.\n");
        return;
    }
    // An empty list counts as an error, so the start and end lines appear only around at least one
    // node.
    if (!scene->world) {
        std::printf("error: null world tree.\n");
        return;
    }
    std::printf("<<start of world tree>>\n\n");
    // Nodes come out in list order, not grouped by type.
    for (const WorldNode* node = scene->world; node; node = node->next) dump_world_node(node);
    std::printf("<<end of world tree>>\n");
}

void scene_dump_keyframer() {
    const Scene* scene = engine_state.scene;
    if (!scene) {
        std::printf("error: scene not loaded.\n");
        return;
    }
    // The keyframer list is tested on its own, so a scene with a world but no tracks can still be
    // dumped by scene_dump_world.
    if (!scene->keyframer) {
        std::printf("error: null keyframer tree.\n");
        return;
    }
    std::printf("<<start of keyframer tree>>\n\n");
    // Plain %f gives six decimals and no padding: a frame of 100 prints as 100.000000, where the
    // key lines below use %9.3f.
    std::printf("  start frame: %f\n", double(scene->frame_start));
    std::printf("  end frame:   %f\n\n", double(scene->frame_end));
    for (const TrackNode* node = scene->keyframer; node; node = node->next) dump_track_node(node);
    std::printf("<<end of keyframer tree>>\n");
}
