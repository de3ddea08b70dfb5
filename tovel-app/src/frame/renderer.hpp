#pragma once

#include <string_view>

namespace tovel::app {

// Whether an OpenGL renderer name is a software rasteriser (Mesa's llvmpipe and the like).
bool is_software_gl(std::string_view renderer);

// Where the only OpenGL is a software rasteriser (no GPU, a virtual display), Qt Quick's own
// software renderer is far cheaper: it redraws only what changed, where OpenGL redraws the whole
// window on every frame of a turning planet. A renderer the user chose is kept. Call before the
// first window.
void choose_renderer();

}  // namespace tovel::app
