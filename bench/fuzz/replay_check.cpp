// A harness whose inputs go past the replay's bounds (the tests set 128 MB), or do what the fuzzing
// run's sanitizers refuse, each of which must fail its replay, naming the input: "hang" never
// ends; "grow" takes memory a piece at a time (1 GB, then it waits, so that only the memory bound
// ends it soon); "take" asks for 192 MB at once and leaves it untouched, which only the bound on
// one allocation sees; "return" reads a local of a frame that has returned; "cast" turns a double
// no int holds into an int.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// The address of a local of a frame that has returned.
__attribute__((noinline)) int* returned_local(int value) {
    int local = value;
    int* volatile address = &local;
    return address;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.starts_with("return")) return *returned_local(int(size)) == 0;
    if (input.starts_with("cast")) {
        volatile double huge = 1e300;
        return int(huge) == 0;
    }
    if (input.starts_with("grow")) {
        static std::vector<std::unique_ptr<char[]>> kept;
        for (int mb = 0; mb < 1024; ++mb) {
            kept.push_back(std::make_unique<char[]>(1 << 20));
            std::memset(kept.back().get(), 1, 1 << 20);
        }
    }
    if (input.starts_with("take")) {
        void* volatile all = std::malloc(std::size_t(192) << 20);
        std::free(all);
    }
    if (input.starts_with("hang") || input.starts_with("grow"))
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
}
