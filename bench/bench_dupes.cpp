// Measures one duplicate search: groups, wasted bytes and wall time.
// Usage: bench_dupes [-o GROUPS_FILE] ROOT...   (groups written as paths, a blank line after each)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tovel/dupes.hpp"

int main(int argc, char** argv) {
    const char* out_path = nullptr;
    std::vector<std::filesystem::path> roots;
    for (int i = 1; i < argc; ++i) {
        // "-o" takes the following argument as the output file. A trailing "-o" with nothing after
        // it becomes a root.
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            out_path = argv[++i];
        else
            roots.emplace_back(argv[i]);
    }
    if (roots.empty()) {
        std::fprintf(stderr, "usage: %s [-o GROUPS_FILE] ROOT...\n", argv[0]);
        return 2;
    }
    tovel::dupes::DupeProgress progress;
    const auto start = std::chrono::steady_clock::now();
    const auto groups = tovel::dupes::find_duplicates(roots, 1, progress);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Adds up each group's wasted bytes, and counts every file across all groups.
    unsigned long long waste = 0, files = 0;
    for (const auto& g : groups) {
        waste += g.waste();
        files += g.files.size();
    }
    if (out_path) {
        // If the file cannot be opened, no groups are written, but the summary below is still
        // printed.
        if (FILE* f = std::fopen(out_path, "w")) {
            for (const auto& g : groups) {
                // Writes each group's paths one per line, followed by an empty line, so groups can
                // be split on blank lines.
                for (const auto& file : g.files) std::fprintf(f, "%s\n", file.path.c_str());
                std::fprintf(f, "\n");
            }
            std::fclose(f);
        }
    }
    // Prints one key-value pair per line.
    std::printf("groups %zu\nfiles_in_groups %llu\nwasted_bytes %llu\nwall_s %.3f\n", groups.size(), files, waste,
                wall);
    return 0;
}
