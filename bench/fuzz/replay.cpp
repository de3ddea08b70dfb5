// Runs a fuzz harness without libFuzzer: each file under the folders given goes once to
// LLVMFuzzerTestOneInput, in name order so that every run is the same. The first folder is the
// harness's seed corpus and must hold inputs; the others (the saved findings) may be missing.
// A broken property aborts and a sanitizer report ends the process, so the last "input:" line
// printed names the input that failed.
//
// Usage: fuzz_<harness> SEEDS [FOLDER|FILE...]
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ios>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {

// The regular files under the folder, sorted; none when it does not exist. A file stands for itself.
std::vector<fs::path> inputs_under(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::exists(folder, ec)) return out;
    if (!fs::is_directory(folder)) return {folder};
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it)
        if (it->is_regular_file()) out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

void replay(const fs::path& file) {
    std::fprintf(stderr, "input: %s\n", file.c_str());
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
    // A buffer of exactly the input's size, so that AddressSanitizer sees any read past its end.
    const auto data = std::make_unique<std::uint8_t[]>(std::size_t(std::max<std::streamoff>(size, 0)));
    if (size < 0 || !in.seekg(0) || !in.read(reinterpret_cast<char*>(data.get()), size)) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        std::exit(2);
    }
    LLVMFuzzerTestOneInput(data.get(), std::size_t(size));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SEEDS [FOLDER|FILE...]\n", argv[0]);
        return 2;
    }
    const auto seeds = inputs_under(argv[1]);
    if (seeds.empty()) {
        std::fprintf(stderr, "no seed inputs in %s\n", argv[1]);
        return 2;
    }
    std::size_t saved = 0;
    for (const auto& file : seeds) replay(file);
    for (int i = 2; i < argc; ++i) {
        for (const auto& file : inputs_under(argv[i])) {
            replay(file);
            ++saved;
        }
    }
    std::printf("replayed %zu seeds and %zu saved inputs\n", seeds.size(), saved);
    return 0;
}
