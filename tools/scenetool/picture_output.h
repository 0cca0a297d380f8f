// tools/scenetool/picture_output.h: what render's -o names, and the pictures
// written there.
//
// NAME.png or NAME.jpg (.jpeg; any case) is one picture; DIR/ is a folder of
// NNNNNN.png; a name with one %d (with a width and a 0 flag if wanted:
// frames/%04d.png) is a numbered set in the format of its extension; a device,
// FIFO or socket (/dev/stdout) takes one PNG streamed into it. Nothing else is
// taken: a name without a picture's extension would give a file that no viewer
// knows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image/image_file.h"

namespace scenetool {

enum class PictureFormat { png, jpeg };

class PictureOutput {
public:
    // False with `why` (for a usage error) when `text` names none of the above.
    bool parse(const std::string& text, std::string* why);

    // Whether it names a set of pictures (a folder or a pattern).
    bool numbered() const { return kind_ != Kind::file; }
    bool folder() const { return kind_ == Kind::folder; }
    const std::string& text() const { return text_; }
    // The picture numbered `number` (the file itself for one picture).
    std::string path(int64_t number) const;
    PictureFormat format() const { return format_; }

private:
    enum class Kind { file, folder, pattern };
    Kind kind_ = Kind::file;
    PictureFormat format_ = PictureFormat::png;
    std::string text_;
    // A pattern's parts: before the number, its width and zero flag, after it.
    std::string before_, after_;
    int width_ = 0;
    bool zeros_ = false;
};

// Encodes the picture and writes it at `path` through fileio's safe writer.
// With `clean_up`, the temporary files a killed writer left for the same name
// go first (one picture: a folder of numbered ones is not scanned for each).
// False with the reason in `why`.
bool write_picture(const image::Rgba& picture, PictureFormat format, const std::string& path,
                   bool clean_up, std::string* why);

}  // namespace scenetool
