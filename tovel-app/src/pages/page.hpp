#pragma once
#include <cstddef>
#include <cstdint>

namespace tovel::views {

// The app's pages, in the order of the page table's rows (frame/page_table.cpp): a new page is
// its folder, its name here and its row there.
enum class Page : std::uint8_t {
    Home,
    Clean,
    Apps,
    Optimize,
    Analyze,
    Status,
    Network,
    AiTools,
    Doctor,
    Settings,
    Purge,
    Duplicates,
    Homebrew,
    Leftovers,
    Services,
    Developer,
};
inline constexpr std::size_t PAGE_COUNT = 16;

}  // namespace tovel::views
