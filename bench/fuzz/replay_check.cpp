// A harness that never ends on an input starting with "hang": its replay must fail, naming it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (std::string_view(reinterpret_cast<const char*>(data), size).starts_with("hang"))
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
}
