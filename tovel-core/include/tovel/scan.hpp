#pragma once
// The disk-usage tree: a folder measured by a pool of worker threads into a shared tree of nodes
// that pages read (without locks of their own) while it grows.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tovel::scan {

// One folder or file of the tree. Sizes are allocated bytes (blocks x 512).
class Node {
public:
    Node(std::filesystem::path path, std::string name, bool is_dir, bool is_insight, bool expanded, bool listed,
         std::uint64_t size = 0);
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const std::string& name() const { return name_; }
    bool is_dir() const { return is_dir_; }
    bool is_insight() const { return is_insight_; }
    // Reading this folder adds child nodes to the tree (folders at depth 0 to 2 of their scan).
    bool expanded() const { return expanded_; }

    std::uint64_t size() const { return size_.load(std::memory_order_acquire); }
    std::int64_t pending() const { return pending_.load(std::memory_order_acquire); }
    // Complete: every folder job below it has been read, so size and children are final.
    bool is_done() const;
    bool is_listed() const { return listed_.load(std::memory_order_acquire); }
    // Some folder at or below this one could not be read: the size is only a lower bound.
    bool is_partial() const { return partial_.load(std::memory_order_acquire); }
    // A volume's Trash lies at some depth below this folder, as far as the scan has read.
    bool holds_trash() const { return holds_trash_.load(std::memory_order_acquire); }
    // Why this folder itself could not be read; none when it was.
    std::optional<std::string> unread_reason() const;
    // A snapshot of the children, largest first; equal sizes keep the order they were added in.
    std::vector<std::shared_ptr<Node>> children() const;
    // The files read in this folder that are too small for a node of their own (file_node_bytes):
    // they count in its size but are none of its children. Kept only where children are recorded.
    std::uint64_t small_files() const { return small_files_.load(std::memory_order_acquire); }

    // Takes a child out of the tree (after it went to the Trash) and lowers this node's size by
    // the child's; gives that size, or nothing when no child has the path.
    std::optional<std::uint64_t> remove_child(const std::filesystem::path& path);
    // Lowers the size after a removal below this node, never below 0.
    void subtract(std::uint64_t bytes);

    // Used by the scan's workers.
    void add_size(std::uint64_t bytes) { size_.fetch_add(bytes, std::memory_order_release); }
    void add_pending(std::int64_t n) { pending_.fetch_add(n, std::memory_order_acq_rel); }
    void add_small_files(std::uint64_t n) { small_files_.fetch_add(n, std::memory_order_release); }
    void append_children(std::vector<std::shared_ptr<Node>>& nodes);
    void set_listed() { listed_.store(true, std::memory_order_release); }
    void set_partial() { partial_.store(true, std::memory_order_release); }
    void set_holds_trash() { holds_trash_.store(true, std::memory_order_release); }
    void set_unreadable(int errnum) {
        unread_errno_.store(errnum, std::memory_order_release);
        set_partial();
    }

private:
    const std::filesystem::path path_;
    const std::string name_;
    const bool is_dir_;
    const bool is_insight_;
    const bool expanded_;
    std::atomic<std::uint64_t> size_;
    std::atomic<std::int64_t> pending_{0};
    std::atomic<std::uint64_t> small_files_{0};
    std::atomic<bool> listed_;
    std::atomic<bool> partial_{false};
    std::atomic<bool> holds_trash_{false};
    std::atomic<int> unread_errno_{0};
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Node>> children_;
};

using NodePtr = std::shared_ptr<Node>;

// One folder waiting to be read.
struct Job {
    std::string path;
    // The nodes charged with this folder's bytes and pending count, top first.
    std::vector<NodePtr> chain;
    // When set, only entries of this folder modified at or before it count (not passed on).
    std::optional<std::chrono::system_clock::time_point> cutoff;
    // The node whose children this reading fills; none below depth 3.
    NodePtr node;
    std::uint64_t depth = 0;
    std::uint64_t device = 0;
    // A folder never entered anywhere below this job.
    std::shared_ptr<const std::filesystem::path> skip;
};

// State shared by a scan's workers.
struct Engine {
    std::mutex mutex;
    std::deque<Job> queue;
    std::condition_variable wakeup;
    std::atomic<std::uint64_t> pending{0};
    std::atomic<std::uint64_t> folders_found{0};
    std::atomic<std::uint64_t> folders_read{0};
    std::atomic<std::uint64_t> entries_seen{0};
    std::atomic<std::uint64_t> expected_entries{0};
    std::atomic<std::uint64_t> best_progress{0};
    std::atomic<bool> cancelled{false};

    void push(Job job);
    // The body of each worker thread: reads jobs until the scan ends or is cancelled.
    static void worker(std::shared_ptr<Engine> engine);
    void read(Job& job);
};

// A running or finished scan. Dropping it cancels the scan; its workers end on their own.
class Scan {
public:
    // Starts measuring one folder and returns at once.
    static Scan folder(const std::filesystem::path& path);
    // Starts the whole-disk overview: the main areas under "Whole Disk" and the categories as insights.
    static Scan overview(const std::filesystem::path& home);
    // The same, with the time the age filter is measured from.
    static Scan overview(const std::filesystem::path& home, std::chrono::system_clock::time_point now);

    Scan(Scan&&) noexcept = default;
    Scan& operator=(Scan&& other) noexcept;
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;
    ~Scan();

    bool is_running() const;
    std::uint64_t entries_seen() const;
    std::uint64_t folders_read() const;
    void expect_entries(std::uint64_t count);
    // Stops the workers; what the tree holds so far stays.
    void cancel();
    // Fraction done: never falls, at most 0.99 until the scan has ended or was dropped.
    float progress() const;

    std::vector<NodePtr> insights;
    NodePtr root;
    std::shared_ptr<Engine> engine;

private:
    Scan() = default;
    static void start(const std::shared_ptr<Engine>& engine);
};

// Nodes for folders down to this depth below the scan's root; files of at least this many bytes.
inline constexpr std::uint64_t node_depth = 3;
inline constexpr std::uint64_t file_node_bytes = 262'144;

namespace testing {
// Makes every worker thread fail to start (to exercise the fallback), until called with false.
void fail_thread_starts(bool fail);
// Scans started while set read their folders but never end until cancelled, until called with false.
void hold_new_scans(bool hold);
}  // namespace testing

}  // namespace tovel::scan
