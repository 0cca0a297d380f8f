// The picture decoders and the PNG writer of stb for the web build, where no
// libstb of the system can be linked: the natives link Debian's.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
