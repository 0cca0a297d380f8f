// Allocation utilities for the records the lists own.
#include "scene/records.h"
#include <cstdlib>
#include <cstring>

// Packs integers into key values and builds heap records that free() can release: name copies,
// slot blocks sized by node type, and key lists grown at the tail.
int32_t key_get_int(const Key* key) {
    int32_t value;
    std::memcpy(&value, &key->val[0], sizeof value);
    return value;
}

// Copying the bits avoids rounding: 16777217 converted to float would become 16777216.
void key_set_int(Key* key, int32_t value) { std::memcpy(&key->val[0], &value, sizeof value); }

char* scene_strdup(const char* text) {
    size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

int32_t scene_track_slots(uint32_t node_type) {
    switch (node_type) {
        case node_object:
        case node_spotlight:
            return 5;
        case node_camera:
            return 3;
        case node_light:
            return 2;
        case node_camera_target:
        case node_light_target:
        case node_ambient:
            return 1;
        default:
            return 0;
    }
}

Track** scene_alloc_tracks(uint32_t node_type) {
    int32_t slots = scene_track_slots(node_type);
    // calloc(0) may return null, which would look like running out of memory.
    return static_cast<Track**>(std::calloc(slots > 0 ? slots : 1, sizeof(Track*)));
}

void track_append_key(Track* track, Key* key) {
    // `last` marks the tail only until the first evaluation moves the cursor.
    Key* tail = track->last;
    // With keys at 0, 10 and 20 and `last` on 10, the walk ends at 20; an empty track leaves tail
    // null.
    if (!tail || tail->next) {
        tail = track->keys;
        while (tail && tail->next) tail = tail->next;
    }
    key->next = nullptr;
    key->prev = tail;
    if (tail)
        tail->next = key;
    else
        track->keys = key;
    track->last = key;
    track->num_keys += 1;
    // Nothing is sorted here, so keys must arrive in ascending order with their frame already set.
    track->frames = key->frame;
}
