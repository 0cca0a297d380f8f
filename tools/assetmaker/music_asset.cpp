// The show's music module, at the root of the data directory.
#include "tools/assetmaker/asset.h"
#include "tools/music/song.h"

KELPO_ASSET("demo.s3m", song::demo_s3m);
