// Reads what render's -o names and writes its pictures, PNG through image/'s
// writer and JPEG through stb_image_write, each through fileio's safe writer.
#include "tools/scenetool/picture_output.h"

#include <stb_image_write.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "fileio/atomic_file.h"
#include "fileio/file_name.h"

namespace scenetool {

namespace {

// Good enough that the palette's flat shades show no blocks.
constexpr int jpeg_quality = 92;

using fileio::ends_with_nocase;

bool format_of(const std::string& name, PictureFormat* format) {
    if (ends_with_nocase(name, ".png")) {
        *format = PictureFormat::png;
        return true;
    }
    if (ends_with_nocase(name, ".jpg") || ends_with_nocase(name, ".jpeg")) {
        *format = PictureFormat::jpeg;
        return true;
    }
    return false;
}

void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

bool encode_jpeg(const image::Rgba& picture, std::vector<uint8_t>* jpeg) {
    jpeg->clear();
    try {
        if (!stbi_write_jpg_to_func(append_bytes, jpeg, picture.width, picture.height, 4,
                                    picture.pixels.data(), jpeg_quality))
            jpeg->clear();
    } catch (const std::bad_alloc&) {
        jpeg->clear();
    }
    return !jpeg->empty();
}

}  // namespace

bool PictureOutput::parse(const std::string& text, std::string* why) {
    text_ = text;
    if (!text.empty() && text.back() == '/') {
        kind_ = Kind::folder;
        format_ = PictureFormat::png;
        return true;
    }
    // One %d, with a 0 flag and a width if wanted; %% is a "%".
    std::string plain;
    bool number_seen = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            plain += text[i];
            continue;
        }
        size_t j = i + 1;
        if (j < text.size() && text[j] == '%') {
            plain += '%';
            i = j;
            continue;
        }
        const bool zeros = j < text.size() && text[j] == '0';
        if (zeros) ++j;
        int width = 0;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9' && width < 100)
            width = width * 10 + (text[j++] - '0');
        if (j >= text.size() || text[j] != 'd' || number_seen || width > 18) {
            *why = "-o takes one %d (such as %04d) in a name, and no other %, not";
            return false;
        }
        number_seen = true;
        kind_ = Kind::pattern;
        before_ = plain;
        plain.clear();
        zeros_ = zeros;
        width_ = width;
        i = j;
    }
    if (number_seen) after_ = plain;
    // A device, FIFO or socket (/dev/stdout, a pipe to another program) takes
    // one PNG whatever its name.
    // So does a descriptor's name (/dev/stdout, /proc/self/fd/N), whatever file
    // the descriptor is.
    struct stat target;
    const bool descriptor = text.rfind("/dev/", 0) == 0 || text.rfind("/proc/", 0) == 0;
    if (!number_seen && stat(text.c_str(), &target) == 0 && !S_ISDIR(target.st_mode) &&
        (descriptor || !S_ISREG(target.st_mode))) {
        format_ = PictureFormat::png;
        return true;
    }
    if (!format_of(plain, &format_)) {
        *why = "-o takes NAME.png, NAME.jpg, DIR/ or a name with %d ending in .png or .jpg, not";
        return false;
    }
    return true;
}

std::string PictureOutput::path(int64_t number) const {
    if (kind_ == Kind::file) return text_;
    char digits[48];
    if (kind_ == Kind::folder) {
        std::snprintf(digits, sizeof digits, "%06lld.png", static_cast<long long>(number));
        return text_ + digits;
    }
    std::snprintf(digits, sizeof digits, zeros_ ? "%0*lld" : "%*lld", width_,
                  static_cast<long long>(number));
    return before_ + digits + after_;
}

bool write_picture(const image::Rgba& picture, PictureFormat format, const std::string& path,
                   bool clean_up, std::string* why) {
    std::vector<uint8_t> bytes;
    const bool encoded = format == PictureFormat::png ? image::encode_png(picture, &bytes)
                                                      : encode_jpeg(picture, &bytes);
    if (!encoded) {
        *why = "the picture cannot be encoded (out of memory)";
        return false;
    }
    // Pictures of a long run need not survive a crash of the system one by one.
    fileio::ReplaceOptions options;
    options.durable = false;
    options.remove_stale = clean_up;
    return fileio::write_file_atomically(path, bytes, why, options);
}

}  // namespace scenetool
