// scene/gltf/gltf_names.h: the scene's names as glTF's UTF-8 text and as the
// URIs of side files.
#pragma once
#include <string>

namespace gltf_detail {

// A name of the file as glTF's JSON text, which must be UTF-8. Names that are
// UTF-8 already stay as they are; the bytes of any other (the code page of the
// program that wrote the file, which the file does not say) are taken as
// Latin-1, so that every name comes through and different names stay different.
std::string utf8_name(const char* name);

// A relative URI naming `name`: every byte but letters, digits and "-._~"
// percent-encoded.
std::string uri_escape(const std::string& name);

}  // namespace gltf_detail
