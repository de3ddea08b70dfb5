#pragma once

#include <filesystem>
#include <string_view>

namespace tovel::app {

// Whether OpenGL here can only be drawn in software: no GPU device in the folder of direct
// rendering devices (/dev/dri), or Mesa told to draw in software.
bool software_gl_only(const std::filesystem::path& dri_devices, std::string_view libgl_always_software);

// Where OpenGL can only be drawn in software (no GPU, a virtual machine), Qt Quick's own software
// renderer is far cheaper: it redraws only what changed, where OpenGL redraws the whole window
// on every frame of a turning planet. Told by the devices alone, as loading the GL driver to ask
// it would cost the start-up more than a tenth of a second. A renderer the user chose is kept.
// Call before the first window.
void choose_renderer();

}  // namespace tovel::app
