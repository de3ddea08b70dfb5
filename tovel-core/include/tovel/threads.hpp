#pragma once
#include <string_view>

namespace tovel::threads {

// Names the calling thread for debuggers and crash reports; Linux keeps only the first 15 bytes.
void set_name(std::string_view name);

}  // namespace tovel::threads
