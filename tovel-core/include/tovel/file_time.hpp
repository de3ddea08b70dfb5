#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <ctime>

// The modification time of a stat record, under the field name each system uses.
namespace tovel::file_time {

inline const timespec& modified(const struct stat& st) {
#ifdef __APPLE__
    return st.st_mtimespec;
#else
    return st.st_mtim;
#endif
}

// Whole seconds since the epoch; earlier times count as 0.
inline std::uint64_t modified_seconds(const struct stat& st) {
    const auto seconds = modified(st).tv_sec;
    return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

}  // namespace tovel::file_time
