// Texture maps in the export: a PNG or JPEG map goes in with its file's own
// bytes (and type), any other picture as a PNG of the same pixels, and a
// damaged file is refused rather than embedded; in .glb and in .gltf's files.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "image/image_file.h"
#include "scene/gltf/texture_files.h"
#include "tests/gltf/exported_scene.h"
#include "tests/support/files.h"
#include "tools/truck/scene_builder.h"
#include "tools/truck/shapes.h"
#include "tools/writer3ds/writer3ds.h"

namespace {

using namespace gltf_test;
namespace w = writer3ds;

// Small gradient pictures are encoded in memory, saved under map names in a temporary folder, and
// named by the materials of a scene written beside them. The test loads that scene and exports it
// twice with the same options, first as .glb, then as a document with side files. The table of
// bytes that went to disk is also what expect_map compares the exported maps with, so both exports
// are held to one rule. The path string and the GltfTextureFiles built on it have to outlive both
// exports.
image::Rgba gradient(int width, int height, bool with_alpha) {
    image::Rgba p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels.insert(p.pixels.end(), {uint8_t(40 * x), uint8_t(50 * y), uint8_t(x * y),
                                             uint8_t(with_alpha ? 255 - 30 * x : 255)});
    return p;
}

// stb may hand over one picture in several pieces, so each piece goes at the end of the vector
// that written passes as context.
void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// The pointer has the signature of stbi_write_bmp_to_func, which is passed as it is; png_file and
// jpeg fit the other two writers to it by supplying their extra argument.
std::vector<uint8_t> written(int (*write)(stbi_write_func*, void*, int, int, int, const void*),
                             const image::Rgba& p) {
    std::vector<uint8_t> out;
    write(append, &out, p.width, p.height, 4, p.pixels.data());
    return out;
}

// The extra argument is the length of a row in bytes. Rows are packed, so 6 pixels of 4 channels
// make 24.
int png_file(stbi_write_func* f, void* c, int w, int h, int n, const void* d) {
    return stbi_write_png_to_func(f, c, w, h, n, d, w * n);
}

int jpeg(stbi_write_func* f, void* c, int w, int h, int n, const void* d) {
    return stbi_write_jpg_to_func(f, c, w, h, n, d, 90);
}

// A sheet for each map, in a material of its own.
std::vector<uint8_t> scene_with_maps(const std::vector<std::string>& maps) {
    truck::SceneBuilder b;
    for (size_t i = 0; i < maps.size(); ++i) {
        w::Material m;
        m.name = "Mat" + std::to_string(i);
        m.texture = w::TextureMap{maps[i]};
        b.add_material(m);
        b.add_object("Sheet" + std::to_string(i), m.name,
                     truck::surface(2, 2, 1, 1,
                                    [](float s, float t) {
                                        return w::Vec3{10 * s, 10 * t, 0};
                                    }),
                     -1, {{20.0f * float(i), 0, 0}});
    }
    return w::write_file(b.take());
}

TEST(TextureBytes, PngAndJpegKeepTheirBytesOthersBecomePngOfTheSamePixels) {
    TempDir dir("texture-bytes");
    // Compressed otherwise than our own writer would: a copy made by decoding and
    // encoding again would not have these bytes.
    stbi_write_png_compression_level = 2;
    // The compression level is a global read during encoding, so it has to be set before this
    // call.
    const std::vector<uint8_t> png = written(png_file, gradient(6, 5, true));
    const std::vector<uint8_t> bmp = written(stbi_write_bmp_to_func, gradient(7, 3, false));
    const std::vector<uint8_t> jpg = written(jpeg, gradient(8, 8, false));
    // The cut PNG keeps 30 bytes: 8 of signature, 8 of chunk length and type, 13 of header fields
    // and 1 of the checksum, so no pixel data is left.
    const std::map<std::string, std::vector<uint8_t>> files = {
        {"MAPP.PNG", png},
        {"MAPJ.JPG", jpg},
        {"MAPB.BMP", bmp},
        // A PNG's signature and header, cut short: no picture at all.
        {"MAPX.PNG", std::vector<uint8_t>(png.begin(), png.begin() + 30)},
    };
    for (const auto& [name, bytes] : files) dir.write(name, bytes);
    const std::string scene_path =
        dir.write("maps.3ds", scene_with_maps({"MAPP.PNG", "MAPJ.JPG", "MAPB.BMP", "MAPX.PNG"}));
    LoadedScene loaded(scene_path);
    ASSERT_EQ(loaded.code, err_ok);
    GltfOptions options = default_options();
    // The path is held in a named string because c_str() points into it; a temporary would be gone
    // before the exports run.
    const std::string where = dir.path().string();
    GltfTextureFiles maps{where.c_str()};
    gltf_use_texture_files(&options, &maps);

    // What a reader takes for each map: its bytes and type.
    auto expect_map = [&](const std::string& name, const uint8_t* data, size_t size,
                          const std::string& mime) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t>& file = files.at(name);
        const std::vector<uint8_t> got(data, data + size);
        if (name == "MAPB.BMP") {
            EXPECT_EQ(mime, "image/png");
            image::Rgba want, back;
            // A failed ASSERT leaves only this lambda, and the test goes on with the next map.
            ASSERT_EQ(image::decode(file.data(), file.size(), &want), image::Status::ok);
            ASSERT_EQ(image::decode(got.data(), got.size(), &back), image::Status::ok);
            // Equal widths and equal pixel bytes also settle the height: 7 x 3 pixels are 84
            // bytes, and 84 / 4 / 7 gives 3 again.
            EXPECT_EQ(back.width, want.width);
            EXPECT_EQ(back.pixels, want.pixels);
        } else {
            EXPECT_EQ(mime, name == "MAPJ.JPG" ? "image/jpeg" : "image/png");
            EXPECT_EQ(got, file);
        }
    };

    File f = export_glb(options);
    ASSERT_EQ(f.doc["images"].size(), 3u);  // not the damaged one
    for (const auto& image : f.doc["images"]) {
        const auto& view = f.doc["bufferViews"][image["bufferView"].get<int>()];
        expect_map(image["name"], &f.bin[view["byteOffset"].get<size_t>()],
                   view["byteLength"].get<size_t>(), image["mimeType"]);
    }

    GltfDocument doc{};
    ASSERT_EQ(gltf_export(&options, "maps", &doc), err_ok);
    // A side file is named from the base name given to gltf_export, the map's stem and the type
    // written, so MAPB.BMP comes out as maps-MAPB.png.
    const std::map<std::string, std::string> side_names = {{"maps-MAPP.png", "MAPP.PNG"},
                                                           {"maps-MAPJ.jpg", "MAPJ.JPG"},
                                                           {"maps-MAPB.png", "MAPB.BMP"}};
    int images = 0;
    for (int32_t i = 0; i < doc.num_side_files; ++i) {
        auto found = side_names.find(doc.side_files[i].name);
        if (found == side_names.end()) continue;
        ++images;
        const std::string& name = found->second;
        // The type passed is the expected one, so here only the bytes are put to the test; the
        // ending was matched by the name lookup.
        expect_map(name, doc.side_files[i].data, doc.side_files[i].size,
                   name == "MAPJ.JPG" ? "image/jpeg" : "image/png");
    }
    // expect_map reads the document's own buffers, so they are freed only after the loop.
    gltf_free_document(&doc);
    // Names not in the table are skipped above, so without this count a missing map would go
    // unnoticed.
    EXPECT_EQ(images, 3);
}

}  // namespace
