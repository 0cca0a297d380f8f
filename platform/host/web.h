// platform/host/web.h: the web page back end of the WebAssembly build.
//
// The picture goes to the page's canvas, the sound to WebAudio, the page's key
// events arrive as set-1 scan codes; show time follows the page's clock, or the
// virtual clock alone with ?clock=virtual (web/page.js holds the page's side).
#pragma once
#include <string>

#include "platform/options.h"

namespace platform {

// Connects the show to the page. False with `problem` when the trace the page
// reads cannot be opened.
bool open_web_page(const Options& options, std::string* problem);

// The last picture goes to the page.
void close_web_page();

}  // namespace platform
