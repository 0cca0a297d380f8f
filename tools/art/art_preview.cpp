// art_preview: PNG views of the show's pictures, for judging them by eye.
//
//   art_preview DATA_DIR OUT_DIR
//
// Reads every GIF under DATA_DIR/TEXTURE (decoded with giflib, an independent
// reader) and writes OUT_DIR/<name>.png as the VGA shows it, together with
// views of how the show uses the pictures: credit pictures in the middle of
// their wave, the tunnel through its mask, textures tiled 2 x 2 to show seams,
// and each palette as a 16 x 16 chart.
#include <gif_lib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/art/art.h"

namespace fs = std::filesystem;

namespace {

struct Picture {
    art::Indexed img;
    art::VgaPalette palette;
};

bool load(const fs::path& file, Picture& out) {
    int err = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &err);
    if (!gif) return false;
    bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0 && gif->SColorMap;
    if (ok) {
        out.img.width = gif->SWidth;
        out.img.height = gif->SHeight;
        const SavedImage& si = gif->SavedImages[0];
        out.img.px.assign(si.RasterBits,
                          si.RasterBits + static_cast<size_t>(gif->SWidth) * gif->SHeight);
        for (int i = 0; i < gif->SColorMap->ColorCount && i < 256; ++i) {
            const GifColorType& c = gif->SColorMap->Colors[i];
            out.palette.entry[static_cast<size_t>(i)] = {static_cast<uint8_t>(c.Red >> 2),
                                                         static_cast<uint8_t>(c.Green >> 2),
                                                         static_cast<uint8_t>(c.Blue >> 2)};
        }
    }
    DGifCloseFile(gif, &err);
    return ok;
}

art::Indexed palette_chart(const art::VgaPalette&) {
    art::Indexed chart{128, 128, std::vector<uint8_t>(128 * 128)};
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) chart.at(x, y) = static_cast<uint8_t>((y / 8) * 16 + x / 8);
    return chart;
}

art::Indexed tiled(const art::Indexed& t) {
    art::Indexed out{t.width * 2, t.height * 2, std::vector<uint8_t>(t.px.size() * 4)};
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.at(x, y) = t.at(x % t.width, y % t.height);
    return out;
}

// The credit picture as the wave shows it after `frames` frames.
art::Indexed waved(const art::Indexed& src, int frames) {
    art::Indexed out{320, 200, std::vector<uint8_t>(64000, 0)};
    int a = 0;
    float w = -5.0f;
    for (int f = 0; f <= frames; ++f) {
        std::fill(out.px.begin(), out.px.end(), 0);
        for (int x = 1; x < 320; ++x) {
            if (++a == 360) a = 0;
            w += static_cast<float>(std::sin(a * M_PI / 180.0)) / 10.0f;
            int o = static_cast<int>(w);
            for (int y = 0; y < 200; ++y)
                if (y + o >= 0 && y + o < 200) out.at(x, y + o) = src.at(x, y);
        }
    }
    return out;
}

// One tunnel frame: the texture seen through the mask's holes (colour 135).
art::Indexed tunnel(const art::Indexed& mask, const art::Indexed& tex, int du, int dv, bool twist) {
    art::Indexed out = mask;
    for (int row = 2; row < 198; ++row)
        for (int col = 0; col < 320; ++col) {
            double x = col - 160, y = row - 100;
            double a = x == 0 ? std::atan(y) : std::atan2(y, x);
            double t = std::cos(a) * 256 * 32;
            int depth = static_cast<int>(x == 0 ? t : t / x);
            int angle = static_cast<int>(a * 81.48733086305042) & 255;
            int u = (angle + du) & 255, v = (depth + dv) & 255;
            if (twist && depth < 255) u = (u + depth) & 255;
            if (mask.at(col, row) == 135) out.at(col, row) = tex.at(u, v);
        }
    return out;
}

// Pictures of the 320 x 200 mode are written at the 4:3 shape of the screen
// they are seen on (640 x 480); other pictures twice their size.
art::Indexed enlarged(const art::Indexed& img) {
    int h = img.width == 320 && img.height == 200 ? 480 : img.height * 2;
    art::Indexed out{img.width * 2, h,
                     std::vector<uint8_t>(static_cast<size_t>(img.width) * 2 * h)};
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.at(x, y) = img.at(x / 2, y * img.height / h);
    return out;
}

void write(const fs::path& dir, const std::string& name, const art::Indexed& img,
           const art::VgaPalette& p) {
    fs::path file = dir / (name + ".png");
    if (!art::png_write(file.string(), enlarged(img), p))
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: art_preview DATA_DIR OUT_DIR\n");
        return 1;
    }
    fs::path data = fs::path(argv[1]) / "TEXTURE", out = argv[2];
    fs::create_directories(out);
    Picture mask, texture;
    bool have_mask = false, have_texture = false;
    for (const auto& entry : fs::directory_iterator(data)) {
        Picture pic;
        std::string name = entry.path().stem().string();
        if (!load(entry.path(), pic)) {
            std::fprintf(stderr, "cannot decode %s\n", entry.path().c_str());
            continue;
        }
        write(out, name, pic.img, pic.palette);
        write(out, name + "-palette", palette_chart(pic.palette), pic.palette);
        if (name.rfind("O-CRD", 0) == 0) {
            write(out, name + "-wave", waved(pic.img, 20), pic.palette);
            write(out, name + "-wave2", waved(pic.img, 47), pic.palette);
        }
        // A tall picture scrolls: one view per screenful, the last one where the
        // scroll stops (rows 1100..1299 of a 1300-row picture).
        for (int d = 0; pic.img.height > 200 && pic.img.width == 320 && d + 200 <= pic.img.height;
             d += 100) {
            art::Indexed screen{320, 200,
                                std::vector<uint8_t>(pic.img.px.begin() + d * 320,
                                                     pic.img.px.begin() + (d + 200) * 320)};
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, "-scroll%04d", d);
            write(out, name + suffix, screen, pic.palette);
        }
        if (pic.img.width == 256 && pic.img.height == 256)
            write(out, name + "-tiled", tiled(pic.img), pic.palette);
        if (name == "TON") mask = pic, have_mask = true;
        if (name == "TON2") texture = pic, have_texture = true;
    }
    if (have_mask && have_texture) {
        write(out, "TON-tunnel", tunnel(mask.img, texture.img, 40, 300, false), mask.palette);
        art::Indexed full = mask.img;
        std::fill(full.px.begin(), full.px.end(), 135);
        write(out, "TON-full", tunnel(full, texture.img, 80, 900, false), mask.palette);
        write(out, "TON-twist", tunnel(full, texture.img, 120, 1500, true), mask.palette);
    }
    return 0;
}
