// The 3D part's background and its nine textures, made with one palette:
// the show programs the background's palette and draws every texture with
// it. The palette is chosen over all ten pictures at once, so each keeps its
// own ramps (sky blues, greens, road greys, reds, chromes, rubber, yellows).
// The textures are dithered with the ordered pattern, whose 8 x 8 period
// divides 256: the tiles stay seamless.
#include <array>
#include <functional>

#include "tools/assetmaker/asset.h"
#include "tools/assetmaker/pictures_scene.h"
#include "tools/assetmaker/pictures_style.h"

namespace {

using Draw = art::Image (*)();

// In the order of the show's texture slots, the background last.
constexpr std::array<Draw, 10> draw = {
    pictures::rim_texture,  pictures::chrome_texture, pictures::paint_texture,
    pictures::tyre_texture, pictures::metal_texture,  pictures::ground_texture,
    pictures::lamp_texture, pictures::road_texture,   pictures::stop_texture,
    pictures::sky_picture,
};
constexpr size_t sky = 9;

struct SceneSet {
    art::VgaPalette palette;
    std::array<art::Indexed, 10> pictures;
};

const SceneSet& scene_set() {
    static const SceneSet set = [] {
        std::array<art::Image, 10> rgb;
        std::vector<const art::Image*> all;
        for (size_t i = 0; i < draw.size(); ++i) {
            rgb[i] = draw[i]();
            all.push_back(&rgb[i]);
        }
        SceneSet s;
        s.palette = art::median_cut(all, art::VgaPalette{}, 1);
        for (size_t i = 0; i < draw.size(); ++i)
            s.pictures[i] = i == sky ? art::quantise(rgb[i], s.palette, art::Dither::diffuse, 0.6f)
                                     : art::quantise(rgb[i], s.palette, art::Dither::ordered, 1.5f);
        return s;
    }();
    return set;
}

template <size_t I>
std::vector<uint8_t> make() {
    return pictures::encode(scene_set().pictures[I], scene_set().palette);
}

KELPO_ASSET("TEXTURE/T-JANT.GIF", make<0>);
KELPO_ASSET("TEXTURE/T-SHINY.GIF", make<1>);
KELPO_ASSET("TEXTURE/T-RED.GIF", make<2>);
KELPO_ASSET("TEXTURE/T-TORUS.GIF", make<3>);
KELPO_ASSET("TEXTURE/T-METAL.GIF", make<4>);
KELPO_ASSET("TEXTURE/T-GRND.GIF", make<5>);
KELPO_ASSET("TEXTURE/T-LIGHT.GIF", make<6>);
KELPO_ASSET("TEXTURE/T-ROAD.GIF", make<7>);
KELPO_ASSET("TEXTURE/T-STOP.GIF", make<8>);
KELPO_ASSET("TEXTURE/T-BK.GIF", make<sky>);

}  // namespace
