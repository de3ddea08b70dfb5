#pragma once
#include <string_view>

namespace tovel::threads {

// Names the calling thread for debuggers and crash reports; Linux keeps only the first 15 bytes.
void set_name(std::string_view name);

// Marks the calling thread as background work, so that a thread the user waits on (the UI)
// gets a processor first when every core is busy. Best effort: nothing happens where the system
// refuses.
void lower_priority();

}  // namespace tovel::threads
