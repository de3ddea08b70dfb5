// Measures one look for what a protected glob matches inside a folder of many folders: Xcode's
// DerivedData with "~/Library/Developer/Xcode/DerivedData/*/SourcePackages" protected and no such
// folder there, so the look enters every folder below. Making the tree is not timed; the peak
// memory is read before and after the look.
// Usage: bench_kept_glob DIR [PROJECTS]   (1,000 folders a project: 9 x 10 x 10 below it; default 200)
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tovel/ops/kept.hpp"
#include "tovel/ops/lists.hpp"

namespace fs = std::filesystem;

namespace {

long peak_kib() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s DIR [PROJECTS]\n", argv[0]);
        return 2;
    }
    const fs::path home = fs::path(argv[1]) / "home";
    const int projects = argc == 3 ? std::atoi(argv[2]) : 200;
    const fs::path derived = home / "Library/Developer/Xcode/DerivedData";
    fs::create_directories(derived);
    std::size_t folders = 0;
    const auto make = [&](const fs::path& p) { folders += ::mkdir(p.c_str(), 0755) == 0 || errno == EEXIST; };
    for (int p = 0; p < projects; ++p) {
        const fs::path project = derived / ("App-" + std::to_string(p));
        make(project);
        for (int a = 0; a < 9; ++a) {
            const fs::path pa = project / ("Build" + std::to_string(a));
            make(pa);
            for (int b = 0; b < 10; ++b) {
                const fs::path pb = pa / ("Intermediates" + std::to_string(b));
                make(pb);
                for (int c = 0; c < 10; ++c) make(pb / ("Objects" + std::to_string(c)));
            }
        }
    }
    fs::create_directories(tovel::ops::whitelist_file(home).parent_path());
    std::ofstream(tovel::ops::whitelist_file(home)) << "~/Library/Developer/Xcode/DerivedData/*/SourcePackages\n";

    const long before = peak_kib();
    const auto kept = tovel::ops::KeptPlaces::of_home(home);
    const auto start = std::chrono::steady_clock::now();
    const auto reason = kept.reason(derived);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("folders %zu\nkept %s\nwall_s %.3f\npeak_rss_before_kib %ld\npeak_rss_kib %ld\n", folders,
                reason ? reason->c_str() : "no", wall, before, peak_kib());
    return 0;
}
