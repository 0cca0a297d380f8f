// The glue to the music kit: the kit's own calls, in the order the show makes
// them, checking nothing but what the kit's error exit handles.
#include "demo/music.h"

#include <cstdio>

#include "platform/music/music_kit.h"

namespace {

music_kit::Module* module = nullptr;

struct TypeLoader {
    char type;
    music_kit::Loader load;
};
constexpr TypeLoader loaders[] = {
    {'X', music_kit::load_xm},  {'x', music_kit::load_xm},  {'S', music_kit::load_s3m},
    {'s', music_kit::load_s3m}, {'M', music_kit::load_mod}, {'m', music_kit::load_mod},
};

music_kit::Loader loader_for(char type) {
    for (const TypeLoader& l : loaders)
        if (l.type == type) return l.load;
    return nullptr;
}

// The devices the show takes as they are detected, without asking.
bool accepted(int device) {
    return device == music_kit::device_wavetable || device == music_kit::device_mixer;
}

}  // namespace

void music_start(const char* file_name, char type) {
    music_kit::set_defaults();
    if (!accepted(music_kit::detect_device()) && !music_kit::setup()) music_kit::detect_device();
    music_kit::init();

    const music_kit::SoundDevice& d = music_kit::current_device();
    std::printf("\nUsing %s\n%s, using port %X, IRQ %i and DMA %i\n", d.name.c_str(),
                d.card_types[d.card_type - 1].c_str(), d.port, d.irq, d.dma);
    std::fflush(stdout);

    // A letter with no loader would leave no module to play; it ends here, as
    // every other failure to get the music going does.
    music_kit::Loader load = loader_for(type);
    if (!load) music_kit::error_exit(music_kit::error_no_loader);
    if (int error = load(file_name, 1, nullptr, &module)) music_kit::error_exit(error);
    music_kit::play(module, 0);
}

void music_stop() {
    music_kit::stop(module);
    if (int error = music_kit::free_module(module)) music_kit::error_exit(error);
    module = nullptr;
    music_kit::close();
}
