// The texture bank and the slot of every object.
#include "render/texture_bank.h"

#include <unordered_map>

TextureBank texture_bank;

namespace {

// The table is built on the first call, so a slot can be set even while another file's globals are
// still being initialised.
std::unordered_map<const Object*, int32_t>& slots() {
    static std::unordered_map<const Object*, int32_t> table;
    return table;
}

}  // namespace

void set_texture_slot(const Object* object, int32_t slot) { slots()[object] = slot; }

int32_t texture_slot(const Object* object) {
    // find adds no entry for an object that is only asked about.
    const auto found = slots().find(object);
    return found == slots().end() ? ground_slot : found->second;
}

void clear_texture_slots() { slots().clear(); }

const Texture& object_texture(const Object* object) { return texture_bank[texture_slot(object)]; }
