// render/texture_bank.h: the scene's textures and the texture of every object.
#pragma once
#include <array>
#include <cstdint>

#include "render/raster.h"
#include "scene/records.h"

constexpr int32_t texture_slots = 9;
// The ground texture: the slot of every object the slot table does not name.
constexpr int32_t ground_slot = 5;

// Nine textures, slots 0 to 8, zero at program start.
using TextureBank = std::array<Texture, texture_slots>;
extern TextureBank texture_bank;

// The engine's Object record has no field for the application, so the texture
// slot of each object is kept here, keyed by the record.
// `slot` is 0 to 8.
void set_texture_slot(const Object* object, int32_t slot);
// The slot given to `object`; ground_slot for an object that was never given one.
int32_t texture_slot(const Object* object);
// Forgets every object's slot (before the slots of a newly loaded scene are set).
void clear_texture_slots();

// The texture a face of `object` is filled with.
const Texture& object_texture(const Object* object);
