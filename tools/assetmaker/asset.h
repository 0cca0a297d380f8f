// tools/assetmaker/asset.h: the registry of the show's data files.
//
// Every file the show reads is made by one function that returns its bytes. A
// module registers its files with KELPO_ASSET at static initialisation; the asset
// maker's main writes them all into the data directory. The functions must be
// deterministic: the same build gives the same bytes on every run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace assets {

using Maker = std::vector<uint8_t> (*)();

struct Asset {
    std::string path;  // relative to the data directory, '/' separated
    Maker make;
};

bool add(const char* path, Maker make);
const std::vector<Asset>& all();

}  // namespace assets

#define KELPO_ASSET_CAT2(a, b) a##b
#define KELPO_ASSET_CAT(a, b) KELPO_ASSET_CAT2(a, b)
#define KELPO_ASSET(path, maker) \
    static const bool KELPO_ASSET_CAT(kelpo_asset_, __LINE__) = ::assets::add(path, maker)
