// Measures ops::counted_once on the rows of a large clean list: folders that nest, repeat and
// reach each other through links, as a tool lists them for a home full of projects.
// Usage: bench_counted_once DIR COUNT   (DIR is made and filled; COUNT rows, about)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tovel/ops/trashes.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DIR COUNT\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const long count = std::strtol(argv[2], nullptr, 10);
    std::vector<fs::path> paths;
    // Per project: its node_modules, one nested inside it, a second spelling of the first, a link
    // to the project's folder and a row that is not there (yet).
    for (long i = 0; long(paths.size()) < count; ++i) {
        const fs::path project = root / ("p" + std::to_string(i % 97)) / ("project-" + std::to_string(i));
        const fs::path nm = project / "node_modules";
        fs::create_directories(nm / "dep/node_modules");
        const fs::path link = root / ("link-" + std::to_string(i));
        std::error_code ec;
        fs::create_directory_symlink(project, link, ec);
        paths.push_back(nm);
        paths.push_back(nm / "dep/node_modules");
        paths.push_back(link / "node_modules");
        paths.push_back(nm.string() + "/");
        paths.push_back(project / "gone/cache");
    }
    const auto start = std::chrono::steady_clock::now();
    const auto kept = tovel::ops::counted_once(paths);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("rows %zu\nkept %zu\nwall_s %.3f\n", paths.size(), kept.size(), wall);
    return 0;
}
