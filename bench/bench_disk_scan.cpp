// Measures one disk-usage scan of a folder: root size, entries seen, wall time and peak memory.
// Usage: bench_disk_scan FOLDER
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "tovel/scan.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    auto scan = tovel::scan::Scan::folder(argv[1]);
    // The page polls; a short poll keeps the measured time close to the scan's own.
    while (scan.is_running()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("root_bytes %llu\nentries %llu\nfolders %llu\nwall_s %.3f\npeak_rss_kib %ld\n",
                static_cast<unsigned long long>(scan.root->size()),
                static_cast<unsigned long long>(scan.entries_seen()),
                static_cast<unsigned long long>(scan.folders_read()), wall, usage.ru_maxrss);
    return 0;
}
