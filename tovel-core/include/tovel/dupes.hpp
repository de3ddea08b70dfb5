#pragma once
// Groups of byte-for-byte identical files under a set of folders.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tovel::dupes {

// One file found by the walk.
struct Candidate {
    std::filesystem::path path;
    std::uint64_t size = 0;      // length in bytes
    std::uint64_t modified = 0;  // Unix seconds; earlier times become 0
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// One copy: a file, under each name the walk met it by (hard links are one file, never two copies).
struct DupeFile {
    std::filesystem::path path;  // its first name in path order
    std::uint64_t modified = 0;
    // Its other names found in the searched places, in path order.
    std::vector<std::filesystem::path> other_names;
    // The names it has on its file system, as the walk saw it.
    std::uint64_t link_count = 1;
    bool operator==(const DupeFile&) const = default;

    // Whether every name it has was found: only then does removing them all free its bytes.
    bool every_name_found() const { return link_count <= 1 + other_names.size(); }
};

// Identical files, oldest first (equal times by path), with their common length.
struct DupeGroup {
    std::vector<DupeFile> files;  // at least two copies, each a file of its own
    std::uint64_t size = 0;
    // The bytes held in copies beyond the first.
    std::uint64_t waste() const { return files.empty() ? 0 : size * (files.size() - 1); }
};

struct Inner {
    std::atomic<std::uint64_t> files{0};  // candidates found so far
    std::atomic<std::uint64_t> total{0};  // bytes to examine; 0 during the walk, at least 1 after it
    std::atomic<std::uint64_t> done{0};   // bytes examined
    std::atomic<bool> stop{false};        // set by the owner: the search gives up and returns nothing
    std::mutex mutex;
    std::string current;                  // name of the file in hand
};

struct Snapshot {
    std::string current;
    std::uint64_t files = 0;
    float fraction = 0;
    bool comparing = false;
};

// Shared progress of one search; copies refer to the same record.
class DupeProgress {
public:
    DupeProgress() : inner_(std::make_shared<Inner>()) {}
    void set_current(const std::filesystem::path& path);
    Snapshot snapshot() const;
    // Asks the running search to end soon with an empty list.
    void stop() const { inner_->stop.store(true, std::memory_order_relaxed); }
    bool stopped() const { return inner_->stop.load(std::memory_order_relaxed); }
    Inner& inner() const { return *inner_; }

private:
    std::shared_ptr<Inner> inner_;
};

// Blocks until done; unreadable parts are passed over. Largest waste first. Empty once stopped.
// Below the roots no mount point and no other file system is entered, and a file that is itself
// a mount point is passed over: what lies there belongs to another place.
std::vector<DupeGroup> find_duplicates(const std::vector<std::filesystem::path>& roots, std::uint64_t min_size,
                                       DupeProgress progress);

// The cheap first test: SipHash-1-3 (keys 0) of the first 16 KiB, and for files longer than
// 32 KiB also of the last 16 KiB. No value when the file cannot be opened, read or positioned.
std::optional<std::uint64_t> partial_hash(const std::filesystem::path& path, std::uint64_t length);

// Whether both are regular files (a final link not followed) that read whole with the same
// bytes; reading stops at the first difference. Blocks; call it from a worker thread.
bool same_bytes(const std::filesystem::path& a, const std::filesystem::path& b);

// Streaming SipHash with c compression and d finalisation rounds (64-bit output).
class SipHasher {
public:
    SipHasher(std::uint64_t k0, std::uint64_t k1, int c_rounds = 1, int d_rounds = 3);
    void write(const unsigned char* data, std::size_t size);
    std::uint64_t finish() const;

private:
    void compress(std::uint64_t m);
    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint64_t tail_ = 0;
    std::size_t ntail_ = 0;
    std::uint64_t length_ = 0;
    int c_, d_;
};

}  // namespace tovel::dupes
