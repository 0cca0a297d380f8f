// scene/export.h: the mark of the engine's public API.
//
// The installed library is built with hidden visibility: only what is marked
// KELPOSCENE_API is exported, so its internals (the loaders' helpers, the file
// layer) stay free to change under the SONAME's promise.
#pragma once

#define KELPOSCENE_API __attribute__((visibility("default")))
