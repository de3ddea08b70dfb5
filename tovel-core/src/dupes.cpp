#include "tovel/dupes.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "tovel/files.hpp"
#include "tovel/unicode_case.hpp"

namespace tovel::dupes {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t partial_bytes = 16'384;
constexpr std::size_t chunk_bytes = 262'144;

constexpr std::array<std::string_view, 25> bundle_extensions{
    "app",          "photoslibrary", "musiclibrary", "tvlibrary",   "imovielibrary", "fcpbundle", "logicx",
    "band",         "bundle",        "framework",    "xcarchive",   "xcodeproj",     "xcworkspace", "pkg",
    "mpkg",         "plugin",        "kext",         "lrdata",      "lrlibrary",     "aplibrary",
    "photolibrary", "sparsebundle",  "vmwarevm",     "pvm",         "utm"};

bool is_skipped_folder(std::string_view name) {
    if (name == "Library" || name == "node_modules") return true;
    const auto ext = files::extension(name);
    if (!ext) return false;
    const std::string lower = unicode::lower(*ext);
    return std::find(bundle_extensions.begin(), bundle_extensions.end(), lower) != bundle_extensions.end();
}

// Paths compared component by component (a trailing separator does not count).
fs::path comparable(const fs::path& p) {
    fs::path out;
    for (const auto& part : p)
        if (!part.empty() && part != ".") out /= part;
    return out;
}

// What a file was when first seen: one whose stamp moved is a different file now.
struct Stamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t seconds = 0;
    std::int64_t nanos = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stamp_of(const struct stat& st) {
    const timespec& t = files::modified(st);
    return Stamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                 static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(t.tv_sec),
                 static_cast<std::int64_t>(t.tv_nsec)};
}

struct Entry {
    Candidate file;
    Stamp stamp;
};

// Whether the path still names the very file, unchanged, that the walk saw.
bool unchanged(const Entry& e) {
    struct stat st;
    return files::lstat_long(e.file.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && stamp_of(st) == e.stamp;
}

// The file opened for reading, or an empty Fd when it is no longer what the walk saw.
files::Fd open_unchanged(const Entry& e) {
    struct stat st;
    files::Fd fd = files::open_regular(e.file.path.c_str(), &st);
    if (!fd || stamp_of(st) != e.stamp) return {};
    return fd;
}

bool still(const files::Fd& fd, const Entry& e) {
    struct stat st;
    return ::fstat(fd.get(), &st) == 0 && stamp_of(st) == e.stamp && unchanged(e);
}

// Reads until the buffer is full or the file ends; -1 on a failed read.
long fill(int fd, unsigned char* buf, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buf + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long>(got);
}

enum class Verdict { Same, Differ, CandidateChanged, ReferenceChanged };

// Both files read to the end with equal bytes while neither changed. A file that cannot be
// opened or read differs from every other.
Verdict compare(const Entry& ref, const Entry& cand, std::vector<unsigned char>& buf_a,
                std::vector<unsigned char>& buf_b, const std::atomic<bool>& stop) {
    const files::Fd fa = open_unchanged(ref);
    if (!fa) return unchanged(ref) ? Verdict::Differ : Verdict::ReferenceChanged;
    const files::Fd fb = open_unchanged(cand);
    if (!fb) return Verdict::CandidateChanged;
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fa.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    ::posix_fadvise(fb.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    bool same = true;
    for (;;) {
        if (stop.load(std::memory_order_relaxed)) return Verdict::Differ;  // large files: give up between chunks
        const long na = fill(fa.get(), buf_a.data(), buf_a.size());
        const long nb = fill(fb.get(), buf_b.data(), buf_b.size());
        if (na < 0 || nb < 0 || na != nb || std::memcmp(buf_a.data(), buf_b.data(), static_cast<std::size_t>(na)) != 0) {
            same = false;
            break;
        }
        if (na == 0) break;
    }
    // Bytes read while either file was being written prove nothing.
    if (!still(fa, ref)) return Verdict::ReferenceChanged;
    if (!still(fb, cand)) return Verdict::CandidateChanged;
    return same ? Verdict::Same : Verdict::Differ;
}

void walk(const std::vector<fs::path>& roots, std::uint64_t min_size, Inner& inner,
          std::map<std::uint64_t, std::vector<Entry>>& by_size) {
    std::vector<fs::path> root_keys;
    for (const auto& r : roots) root_keys.push_back(comparable(r));
    std::set<fs::path> walked;
    std::vector<fs::path> stack(roots.begin(), roots.end());
    while (!stack.empty() && !inner.stop.load(std::memory_order_relaxed)) {
        fs::path folder = std::move(stack.back());
        stack.pop_back();
        const fs::path key = comparable(folder);
        if (std::find(root_keys.begin(), root_keys.end(), key) != root_keys.end() && !walked.insert(key).second)
            continue;

        const files::Dir dir = files::open_folder(folder.c_str());
        if (!dir) continue;
        const int dfd = ::dirfd(dir.get());
        while (const dirent* entry = ::readdir(dir.get())) {
            const char* name = entry->d_name;
            if (name[0] == '.') continue;  // hidden entries, "." and ".."
            struct stat st;
            if (::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISREG(st.st_mode)) {
                const auto size = static_cast<std::uint64_t>(st.st_size);
                if (size < min_size) continue;
                inner.files.fetch_add(1, std::memory_order_relaxed);
                by_size[size].push_back(Entry{Candidate{folder / name, size, files::modified_seconds(st),
                                                        static_cast<std::uint64_t>(st.st_dev),
                                                        static_cast<std::uint64_t>(st.st_ino)},
                                              stamp_of(st)});
            } else if (S_ISDIR(st.st_mode)) {
                if (!is_skipped_folder(name)) stack.push_back(folder / name);
            }
        }
    }
}

}  // namespace

// --- SipHash ------------------------------------------------------------------------------

namespace {
inline std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
}  // namespace

SipHasher::SipHasher(std::uint64_t k0, std::uint64_t k1, int c_rounds, int d_rounds)
    : v0_(k0 ^ 0x736f6d6570736575ULL),
      v1_(k1 ^ 0x646f72616e646f6dULL),
      v2_(k0 ^ 0x6c7967656e657261ULL),
      v3_(k1 ^ 0x7465646279746573ULL),
      c_(c_rounds),
      d_(d_rounds) {}

#define TOVEL_SIPROUND(v0, v1, v2, v3) \
    do {                               \
        v0 += v1;                      \
        v1 = rotl(v1, 13);             \
        v1 ^= v0;                      \
        v0 = rotl(v0, 32);             \
        v2 += v3;                      \
        v3 = rotl(v3, 16);             \
        v3 ^= v2;                      \
        v0 += v3;                      \
        v3 = rotl(v3, 21);             \
        v3 ^= v0;                      \
        v2 += v1;                      \
        v1 = rotl(v1, 17);             \
        v1 ^= v2;                      \
        v2 = rotl(v2, 32);             \
    } while (0)

void SipHasher::compress(std::uint64_t m) {
    v3_ ^= m;
    for (int i = 0; i < c_; ++i) TOVEL_SIPROUND(v0_, v1_, v2_, v3_);
    v0_ ^= m;
}

void SipHasher::write(const unsigned char* data, std::size_t size) {
    length_ += size;
    std::size_t i = 0;
    while (ntail_ != 0 && i < size) {
        tail_ |= static_cast<std::uint64_t>(data[i++]) << (8 * ntail_);
        if (++ntail_ == 8) {
            compress(tail_);
            tail_ = 0;
            ntail_ = 0;
        }
    }
    for (; i + 8 <= size; i += 8) {
        std::uint64_t m = 0;
        for (int b = 0; b < 8; ++b) m |= static_cast<std::uint64_t>(data[i + b]) << (8 * b);
        compress(m);
    }
    for (; i < size; ++i) tail_ |= static_cast<std::uint64_t>(data[i]) << (8 * ntail_++);
}

std::uint64_t SipHasher::finish() const {
    SipHasher s = *this;
    s.compress(((s.length_ & 0xff) << 56) | s.tail_);
    s.v2_ ^= 0xff;
    for (int i = 0; i < s.d_; ++i) TOVEL_SIPROUND(s.v0_, s.v1_, s.v2_, s.v3_);
    return s.v0_ ^ s.v1_ ^ s.v2_ ^ s.v3_;
}

#undef TOVEL_SIPROUND

// --- Search -------------------------------------------------------------------------------

void DupeProgress::set_current(const fs::path& path) {
    std::string name = files::display_path(path.filename());
    std::lock_guard lock(inner_->mutex);
    inner_->current = std::move(name);
}

Snapshot DupeProgress::snapshot() const {
    Snapshot s;
    {
        std::lock_guard lock(inner_->mutex);
        s.current = inner_->current;
    }
    s.files = inner_->files.load(std::memory_order_relaxed);
    const std::uint64_t total = inner_->total.load(std::memory_order_relaxed);
    const std::uint64_t done = inner_->done.load(std::memory_order_relaxed);
    s.fraction = total == 0 ? 0.0f
                            : static_cast<float>(std::min(1.0, static_cast<double>(done) / static_cast<double>(total)));
    s.comparing = total != 0;
    return s;
}

std::optional<std::uint64_t> partial_hash(const fs::path& path, std::uint64_t length) {
    const files::Fd f = files::open_regular(path.c_str());
    if (!f) return std::nullopt;
    unsigned char buf[partial_bytes];
    SipHasher hasher(0, 0);
    long n = fill(f.get(), buf, sizeof buf);
    if (n < 0) return std::nullopt;
    hasher.write(buf, static_cast<std::size_t>(n));
    if (length > 2 * partial_bytes) {
        if (::lseek(f.get(), -static_cast<off_t>(partial_bytes), SEEK_END) < 0) return std::nullopt;
        n = fill(f.get(), buf, sizeof buf);
        if (n < 0) return std::nullopt;
        hasher.write(buf, static_cast<std::size_t>(n));
    }
    return hasher.finish();
}

std::vector<DupeGroup> find_duplicates(const std::vector<fs::path>& roots, std::uint64_t min_size,
                                       DupeProgress progress) {
    Inner& inner = progress.inner();
    std::map<std::uint64_t, std::vector<Entry>> by_size;
    walk(roots, std::max<std::uint64_t>(min_size, 1), inner, by_size);
    if (progress.stopped()) return {};

    // Further links to a file already listed are the same file, not a copy.
    std::vector<std::pair<std::uint64_t, std::vector<Entry>>> groups;
    for (auto it = by_size.rbegin(); it != by_size.rend(); ++it) {
        std::vector<Entry> kept;
        std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
        for (auto& e : it->second)
            if (seen.emplace(e.file.device, e.file.inode).second) kept.push_back(std::move(e));
        if (kept.size() >= 2) groups.emplace_back(it->first, std::move(kept));
    }

    std::uint64_t total = 0;
    for (const auto& [size, list] : groups) total += size * list.size();
    inner.total.store(total == 0 ? 1 : total, std::memory_order_relaxed);
    if (groups.empty()) return {};

    std::vector<DupeGroup> result;
    std::vector<unsigned char> buf_a(chunk_bytes), buf_b(chunk_bytes);
    for (auto& [size, list] : groups) {
        if (progress.stopped()) return {};
        std::vector<std::vector<Entry>> by_hash;
        std::unordered_map<std::uint64_t, std::size_t> index;
        for (auto& e : list) {
            progress.set_current(e.file.path);
            const auto hash = partial_hash(e.file.path, size);
            if (!hash) {
                inner.done.fetch_add(size, std::memory_order_relaxed);
                continue;
            }
            const auto [it, fresh] = index.emplace(*hash, by_hash.size());
            if (fresh) by_hash.emplace_back();
            by_hash[it->second].push_back(std::move(e));
        }

        for (auto& same : by_hash) {
            if (same.size() == 1) {
                inner.done.fetch_add(size, std::memory_order_relaxed);
                continue;
            }
            // A file joins a bucket only when its bytes matched the bucket's first file while
            // neither changed. A first file that changed leaves, and the next member, which
            // matched it while it was unchanged, takes its place.
            std::vector<std::vector<Entry>> buckets;
            for (auto& e : same) {
                progress.set_current(e.file.path);
                bool placed = false, left_out = false;
                for (std::size_t i = 0; i < buckets.size() && !placed && !left_out;) {
                    auto& bucket = buckets[i];
                    switch (compare(bucket.front(), e, buf_a, buf_b, inner.stop)) {
                        case Verdict::Same:
                            bucket.push_back(std::move(e));
                            placed = true;
                            break;
                        case Verdict::Differ:
                            ++i;
                            break;
                        case Verdict::CandidateChanged:
                            left_out = true;
                            break;
                        case Verdict::ReferenceChanged:
                            bucket.erase(bucket.begin());
                            if (bucket.empty()) buckets.erase(buckets.begin() + static_cast<std::ptrdiff_t>(i));
                            break;
                    }
                }
                if (!placed && !left_out) buckets.push_back({std::move(e)});
                inner.done.fetch_add(size, std::memory_order_relaxed);
            }
            for (auto& bucket : buckets) {
                // A member that changed after it joined is no longer known to match.
                std::erase_if(bucket, [](const Entry& e) { return !unchanged(e); });
                if (bucket.size() < 2) continue;
                DupeGroup group;
                group.size = size;
                for (auto& e : bucket) group.files.push_back(DupeFile{std::move(e.file.path), e.file.modified});
                std::sort(group.files.begin(), group.files.end(), [](const DupeFile& a, const DupeFile& b) {
                    if (a.modified != b.modified) return a.modified < b.modified;
                    return a.path < b.path;
                });
                result.push_back(std::move(group));
            }
        }
    }
    if (progress.stopped()) return {};
    std::stable_sort(result.begin(), result.end(),
                     [](const DupeGroup& a, const DupeGroup& b) { return a.waste() > b.waste(); });
    return result;
}

}  // namespace tovel::dupes
