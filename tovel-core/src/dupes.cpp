#include "tovel/dupes.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "tovel/files.hpp"
#include "tovel/names.hpp"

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
    const std::string lower = names::fold(*ext);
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
    std::vector<fs::path> other_names;  // further links to the same file met by the walk
    std::uint64_t link_count = 1;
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

void walk(const std::vector<fs::path>& roots, std::uint64_t min_size, Inner& inner,
          std::map<std::uint64_t, std::vector<Entry>>& by_size) {
    // Every folder met told by one reading of the mount table, where the system does not tell.
    const files::MountTableScope mounts;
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
        struct stat here;
        if (::fstat(dfd, &here) != 0) continue;
        // What is mounted here, a single file included, or lies on another file system, belongs
        // to another place: its files are never offered from this one.
        const auto mounted = [&](const struct stat& st, const char* name) {
            return st.st_dev != here.st_dev ||
                   files::is_mount_point_at(dfd, name, folder / name) != files::Mount::No;
        };
        while (const dirent* entry = ::readdir(dir.get())) {
            const char* name = entry->d_name;
            if (name[0] == '.') continue;  // hidden entries, "." and ".."
            struct stat st;
            if (::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISREG(st.st_mode)) {
                const auto size = static_cast<std::uint64_t>(st.st_size);
                if (size < min_size || mounted(st, name)) continue;
                inner.files.fetch_add(1, std::memory_order_relaxed);
                by_size[size].push_back(Entry{Candidate{folder / name, size, files::modified_seconds(st),
                                                        static_cast<std::uint64_t>(st.st_dev),
                                                        static_cast<std::uint64_t>(st.st_ino)},
                                              stamp_of(st), {}, static_cast<std::uint64_t>(st.st_nlink)});
            } else if (S_ISDIR(st.st_mode)) {
                if (!is_skipped_folder(name) && !mounted(st, name)) stack.push_back(folder / name);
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
        std::uint64_t m;
        std::memcpy(&m, data + i, 8);
        if constexpr (std::endian::native == std::endian::big) m = std::byteswap(m);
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

bool same_bytes(const fs::path& a, const fs::path& b) {
    struct stat sa, sb;
    const files::Fd fa = files::open_regular(a.c_str(), &sa);
    const files::Fd fb = files::open_regular(b.c_str(), &sb);
    if (!fa || !fb || sa.st_size != sb.st_size) return false;
    std::vector<unsigned char> x(chunk_bytes), y(chunk_bytes);
    for (;;) {
        const long n = fill(fa.get(), x.data(), x.size());
        const long m = fill(fb.get(), y.data(), y.size());
        if (n < 0 || n != m) return false;
        if (n == 0) return true;
        if (std::memcmp(x.data(), y.data(), static_cast<std::size_t>(n)) != 0) return false;
    }
}

namespace {

// At most this many files are open and read side by side; more are first parted by a hash of
// their whole contents.
constexpr std::size_t max_open = 64;
constexpr std::size_t buffer_budget = 8u << 20;  // all read buffers of one comparison together
constexpr std::size_t min_chunk = 65'536;

using Ids = std::vector<std::size_t>;

std::uint64_t hash_bytes(const unsigned char* data, std::size_t size) {
    SipHasher hasher(0, 0);
    hasher.write(data, size);
    return hasher.finish();
}

// Parts files of one length, whose partial hashes agree, into classes of identical contents.
// Each file is read once while it still has a twin: the files of a class are read chunk by
// chunk side by side and split where their bytes part, so look-alikes cost no pairwise
// comparisons. Every member of a class was compared byte for byte with the others.
class Splitter {
public:
    Splitter(std::vector<Entry>& files, std::uint64_t size, DupeProgress& progress)
        : files_(files), size_(size), progress_(progress), inner_(progress.inner()), counted_(files.size(), 0) {}

    // Classes of two or more files (indices into the files, ascending), in the order of their
    // first member; empty once stopped.
    std::vector<Ids> run() {
        Ids all(files_.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        refine(std::move(all));
        for (std::size_t id = 0; id < files_.size(); ++id) settle(id);
        if (progress_.stopped()) return {};
        // A member that changed after it was read is no longer known to match.
        for (auto& members : classes_) {
            std::erase_if(members, [&](std::size_t id) { return !unchanged(files_[id]); });
            std::sort(members.begin(), members.end());
        }
        std::erase_if(classes_, [](const Ids& members) { return members.size() < 2; });
        std::sort(classes_.begin(), classes_.end(), [](const Ids& a, const Ids& b) { return a.front() < b.front(); });
        return std::move(classes_);
    }

private:
    // Adds up to `bytes` of the file to the bytes examined; a file counts its length once.
    void count(std::size_t id, std::uint64_t bytes) {
        bytes = std::min(bytes, size_ - counted_[id]);
        counted_[id] += bytes;
        inner_.done.fetch_add(bytes, std::memory_order_relaxed);
    }
    void settle(std::size_t id) { count(id, size_); }

    void refine(Ids ids) {
        if (ids.size() < 2) {
            for (const std::size_t id : ids) settle(id);
            return;
        }
        if (ids.size() <= max_open) {
            for (auto& members : compare(ids)) classes_.push_back(std::move(members));
            return;
        }
        // Too many to read side by side: part them by a hash of all their bytes first.
        std::vector<Ids> buckets;
        std::unordered_map<std::uint64_t, std::size_t> index;
        for (const std::size_t id : ids) {
            if (progress_.stopped()) return;
            progress_.set_current(files_[id].file.path);
            const auto hash = whole_hash(files_[id]);
            if (!hash) {
                settle(id);
                continue;
            }
            const auto [it, fresh] = index.emplace(*hash, buckets.size());
            if (fresh) buckets.emplace_back();
            buckets[it->second].push_back(id);
        }
        for (auto& bucket : buckets) {
            if (progress_.stopped()) return;
            if (bucket.size() < 2) {
                settle(bucket.front());
            } else if (bucket.size() <= max_open) {
                for (auto& members : compare(bucket)) classes_.push_back(std::move(members));
            } else {
                verify_in_batches(std::move(bucket));
            }
        }
    }

    // Many files with one hash: each batch is read beside the first file. Those that match it
    // join its class; the rest are parted again without it.
    void verify_in_batches(Ids ids) {
        const std::size_t first = ids.front();
        Ids joined{first}, rest;
        bool first_gone = false;
        for (std::size_t at = 1; at < ids.size(); at += max_open - 1) {
            const std::size_t end = std::min(ids.size(), at + max_open - 1);
            if (first_gone || progress_.stopped()) {
                rest.insert(rest.end(), ids.begin() + static_cast<std::ptrdiff_t>(at),
                            ids.begin() + static_cast<std::ptrdiff_t>(end));
                continue;
            }
            Ids batch{first};
            batch.insert(batch.end(), ids.begin() + static_cast<std::ptrdiff_t>(at),
                         ids.begin() + static_cast<std::ptrdiff_t>(end));
            const auto parts = compare(batch);
            const auto with_first = std::find_if(parts.begin(), parts.end(), [&](const Ids& members) {
                return std::find(members.begin(), members.end(), first) != members.end();
            });
            // The first file no longer reads as the walk saw it: it leaves, the others start over.
            first_gone = with_first == parts.end() && !unchanged(files_[first]);
            for (std::size_t k = 1; k < batch.size(); ++k) {
                const std::size_t id = batch[k];
                const bool matched = with_first != parts.end() &&
                                     std::find(with_first->begin(), with_first->end(), id) != with_first->end();
                (matched && !first_gone ? joined : rest).push_back(id);
            }
        }
        if (first_gone) {
            joined.erase(joined.begin());
            rest.insert(rest.begin(), joined.begin(), joined.end());
            joined.clear();
        }
        if (joined.size() >= 2) classes_.push_back(std::move(joined));
        std::sort(rest.begin(), rest.end());
        if (!progress_.stopped()) refine(std::move(rest));
    }

    std::optional<std::uint64_t> whole_hash(const Entry& e) {
        const files::Fd fd = open_unchanged(e);
        if (!fd) return std::nullopt;
#ifdef POSIX_FADV_SEQUENTIAL
        ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
        std::vector<unsigned char> buf(chunk_bytes);
        SipHasher hasher(0, 0);
        for (;;) {
            if (progress_.stopped()) return std::nullopt;
            const long n = fill(fd.get(), buf.data(), buf.size());
            if (n < 0) return std::nullopt;
            if (n == 0) break;
            hasher.write(buf.data(), static_cast<std::size_t>(n));
        }
        return hasher.finish();
    }

    // Reads the files (at most max_open) side by side to their ends and returns the classes of
    // two or more whose bytes all matched while none of them changed. A file that cannot be
    // opened or read matches no other.
    std::vector<Ids> compare(const Ids& ids) {
        struct Open {
            std::size_t id;
            files::Fd fd;
            long got = 0;
        };
        std::vector<Open> open;
        for (const std::size_t id : ids) {
            if (progress_.stopped()) return {};
            progress_.set_current(files_[id].file.path);
            files::Fd fd = open_unchanged(files_[id]);
            if (!fd) {
                settle(id);
                continue;
            }
#ifdef POSIX_FADV_SEQUENTIAL
            ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
            open.push_back(Open{id, std::move(fd)});
        }
        if (open.size() < 2) {
            for (auto& o : open) settle(o.id);
            return {};
        }
        const std::size_t chunk =
            std::clamp(buffer_budget / open.size() / 4096 * 4096, min_chunk, chunk_bytes);
        std::vector<unsigned char> pool(open.size() * chunk);
        const auto buf = [&](std::size_t p) { return pool.data() + p * chunk; };
        const auto same = [&](std::size_t p, std::size_t q) {
            return open[p].got == open[q].got &&
                   std::memcmp(buf(p), buf(q), static_cast<std::size_t>(open[p].got)) == 0;
        };
        const auto drop = [&](std::size_t p) {
            settle(open[p].id);
            open[p].fd = files::Fd();
        };

        std::vector<Ids> reading(1), finished;  // positions in `open`
        for (std::size_t p = 0; p < open.size(); ++p) reading[0].push_back(p);
        while (!reading.empty()) {
            if (progress_.stopped()) return {};
            std::vector<Ids> next;
            for (const Ids& members : reading) {
                Ids readable;
                for (const std::size_t p : members) {
                    open[p].got = fill(open[p].fd.get(), buf(p), chunk);
                    if (open[p].got < 0) {
                        drop(p);
                        continue;
                    }
                    count(open[p].id, static_cast<std::uint64_t>(open[p].got));
                    readable.push_back(p);
                }
                // Most chunks match the first member's; those that do not are sorted by a hash
                // of the chunk and then compared with the first of their kind.
                std::vector<Ids> parts;
                std::unordered_map<std::uint64_t, std::vector<std::size_t>> kinds;  // hash -> parts
                for (const std::size_t p : readable) {
                    if (parts.empty() || same(p, parts[0][0])) {
                        if (parts.empty()) parts.emplace_back();
                        parts[0].push_back(p);
                        continue;
                    }
                    auto& list = kinds[hash_bytes(buf(p), static_cast<std::size_t>(open[p].got))];
                    const auto hit = std::find_if(list.begin(), list.end(),
                                                  [&](std::size_t k) { return same(p, parts[k][0]); });
                    if (hit != list.end()) {
                        parts[*hit].push_back(p);
                    } else {
                        list.push_back(parts.size());
                        parts.push_back({p});
                    }
                }
                for (auto& part : parts) {
                    if (part.size() < 2) {
                        drop(part[0]);
                    } else if (open[part[0]].got == 0) {
                        finished.push_back(std::move(part));
                    } else {
                        next.push_back(std::move(part));
                    }
                }
            }
            reading = std::move(next);
        }

        // Bytes read while a file was being written prove nothing.
        std::vector<Ids> out;
        for (const Ids& members : finished) {
            Ids kept;
            for (const std::size_t p : members) {
                if (still(open[p].fd, files_[open[p].id])) kept.push_back(open[p].id);
                settle(open[p].id);
            }
            if (kept.size() >= 2) out.push_back(std::move(kept));
        }
        return out;
    }

    std::vector<Entry>& files_;
    const std::uint64_t size_;
    DupeProgress& progress_;
    Inner& inner_;
    std::vector<std::uint64_t> counted_;
    std::vector<Ids> classes_;
};

}  // namespace

std::vector<DupeGroup> find_duplicates(const std::vector<fs::path>& roots, std::uint64_t min_size,
                                       DupeProgress progress) {
    Inner& inner = progress.inner();
    std::map<std::uint64_t, std::vector<Entry>> by_size;
    walk(roots, std::max<std::uint64_t>(min_size, 1), inner, by_size);
    if (progress.stopped()) return {};

    // Further links to a file already listed are the same file under other names, not a copy.
    std::vector<std::pair<std::uint64_t, std::vector<Entry>>> groups;
    for (auto it = by_size.rbegin(); it != by_size.rend(); ++it) {
        std::vector<Entry> kept;
        std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> seen;
        for (auto& e : it->second) {
            const auto [at, fresh] = seen.emplace(std::pair(e.file.device, e.file.inode), kept.size());
            if (fresh) {
                kept.push_back(std::move(e));
            } else {
                Entry& first = kept[at->second];
                first.other_names.push_back(std::move(e.file.path));
                first.link_count = std::max(first.link_count, e.link_count);
            }
        }
        if (kept.size() >= 2) groups.emplace_back(it->first, std::move(kept));
    }

    std::uint64_t total = 0;
    for (const auto& [size, list] : groups) total += size * list.size();
    inner.total.store(total == 0 ? 1 : total, std::memory_order_relaxed);
    if (groups.empty()) return {};

    std::vector<DupeGroup> result;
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
            Splitter splitter(same, size, progress);
            auto classes = splitter.run();
            if (progress.stopped()) return {};
            for (const auto& members : classes) {
                DupeGroup group;
                group.size = size;
                for (const std::size_t id : members) {
                    Entry& e = same[id];
                    // Its names in path order: the first is the one it is shown and sorted by.
                    std::vector<fs::path> names = std::move(e.other_names);
                    names.push_back(std::move(e.file.path));
                    std::sort(names.begin(), names.end());
                    DupeFile file{std::move(names.front()), e.file.modified, {}, e.link_count};
                    file.other_names.assign(std::make_move_iterator(names.begin() + 1),
                                            std::make_move_iterator(names.end()));
                    group.files.push_back(std::move(file));
                }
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
