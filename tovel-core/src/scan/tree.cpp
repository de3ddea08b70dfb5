/*
 * Measures folder trees in parallel. A `Scan` owns a root `Node` and an `Engine` whose queue holds
 * one `Job` per folder. Detached worker threads pop jobs, add each file's allocated bytes to every
 * node in the job's chain, and queue a sub-job for each subfolder on the same device. `push`
 * raises the pending count of the engine and of each chain node, and `read` lowers it. A node is
 * done once its count is back to zero and it is listed, and the engine's count reaching zero lets
 * the workers exit.
 */
#include "tovel/scan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "tovel/files.hpp"
#include "tovel/ops/trashes.hpp"
#include "tovel/threads.hpp"
#include "tovel/time.hpp"
#include "tovel/utf8.hpp"

namespace tovel::scan {
namespace {

std::atomic<bool> g_fail_thread_starts{false};
std::atomic<bool> g_hold_new_scans{false};

// Display name of a scan's root: its last component, or the whole path when it has none ("/").
std::string root_name(const std::filesystem::path& path) {
    const std::string& s = path.native();
    const auto end = s.find_last_not_of('/');
    if (end == std::string::npos) return utf8::decode_lossy(s);
    const auto slash = s.find_last_of('/', end);
    const auto begin = slash == std::string::npos ? 0 : slash + 1;
    const std::string_view last(s.data() + begin, end - begin + 1);
    if (last == "." || last == "..") return utf8::decode_lossy(s);
    return utf8::decode_lossy(last);
}

// The usable CPU count, taken from the affinity mask on Linux or else hardware_concurrency, is
// clamped to 2–12: 16 gives 12 and 1 gives 2; 4 is used when neither is known.
unsigned worker_count() {
    long n = 0;
#ifdef __linux__
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
#endif
    if (n <= 0) n = static_cast<long>(std::thread::hardware_concurrency());
    if (n <= 0) return 4;
    return static_cast<unsigned>(std::clamp<long>(n, 2, 12));
}

}  // namespace

// --- Node ---------------------------------------------------------------------------------

Node::Node(std::filesystem::path path, std::string name, bool is_dir, bool is_insight, bool expanded, bool listed,
           std::uint64_t size)
    : path_(std::move(path)),
      name_(std::move(name)),
      is_dir_(is_dir),
      is_insight_(is_insight),
      expanded_(expanded),
      size_(size),
      listed_(listed) {}

bool Node::is_done() const {
    return pending_.load(std::memory_order_acquire) <= 0 && listed_.load(std::memory_order_acquire);
}

// Largest first; the stable sort keeps the order of addition among equal sizes.
std::vector<std::shared_ptr<Node>> Node::children() const {
    std::vector<std::pair<std::uint64_t, NodePtr>> sized;
    {
        std::lock_guard lock(mutex_);
        sized.reserve(children_.size());
        for (const auto& child : children_) sized.emplace_back(0, child);
    }
    // Sizes keep growing while workers run: read each once so the sort sees fixed keys.
    for (auto& [size, child] : sized) size = child->size();
    std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<NodePtr> out;
    out.reserve(sized.size());
    for (auto& entry : sized) out.push_back(std::move(entry.second));
    return out;
}

// Takes the child's size off this node only, not off its ancestors, and returns it; nullopt means
// no child has that path.
std::optional<std::uint64_t> Node::remove_child(const std::filesystem::path& path) {
    NodePtr removed;
    std::uint64_t bytes = 0;
    {
        std::lock_guard lock(mutex_);
        const auto it = std::find_if(children_.begin(), children_.end(),
                                     [&](const NodePtr& child) { return child->path() == path; });
        if (it == children_.end()) return std::nullopt;
        removed = std::move(*it);
        children_.erase(it);
        bytes = removed->size();
        subtract(bytes);
    }
    return bytes;
}

// The subtraction floors at zero: taking 10 from 7 leaves 0.
void Node::subtract(std::uint64_t bytes) {
    std::uint64_t current = size_.load(std::memory_order_relaxed);
    while (!size_.compare_exchange_weak(current, current > bytes ? current - bytes : 0, std::memory_order_acq_rel,
                                        std::memory_order_relaxed)) {
    }
}

// Moves the nodes out of the caller's vector and leaves it empty.
void Node::append_children(std::vector<std::shared_ptr<Node>>& nodes) {
    if (nodes.empty()) return;
    std::lock_guard lock(mutex_);
    if (children_.empty()) {
        children_ = std::move(nodes);
    } else {
        children_.insert(children_.end(), std::make_move_iterator(nodes.begin()),
                         std::make_move_iterator(nodes.end()));
    }
    nodes.clear();
}

// --- Engine -------------------------------------------------------------------------------

std::optional<std::string> Node::unread_reason() const {
    // 0 means the folder was read.
    const int why = unread_errno_.load(std::memory_order_acquire);
    if (why == 0) return std::nullopt;
    return std::generic_category().message(why);
}

// The counts rise before the job is queued, so no worker can see pending fall to zero while this
// job still waits.
void Engine::push(Job job) {
    for (const auto& node : job.chain) node->add_pending(1);
    pending.fetch_add(1, std::memory_order_acq_rel);
    folders_found.fetch_add(1, std::memory_order_relaxed);
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(job));
    }
    wakeup.notify_one();
}

// The wait times out every 50 ms so cancel is noticed. An empty queue with pending above zero
// means other workers are still reading and may push more, so this worker keeps waiting.
void Engine::worker(std::shared_ptr<Engine> engine) {
    for (;;) {
        if (engine->cancelled.load(std::memory_order_acquire)) return;
        std::unique_lock lock(engine->mutex);
        for (;;) {
            if (!engine->queue.empty()) break;
            if (engine->pending.load(std::memory_order_acquire) == 0 ||
                engine->cancelled.load(std::memory_order_acquire)) {
                lock.unlock();
                engine->wakeup.notify_all();
                return;
            }
            engine->wakeup.wait_for(lock, std::chrono::milliseconds(50));
        }
        Job job = std::move(engine->queue.front());
        engine->queue.pop_front();
        lock.unlock();
        engine->read(job);
    }
}

void Engine::read(Job& job) {
    if (const files::Dir dir = files::open_folder(job.path.c_str())) {
        const int dfd = ::dirfd(dir.get());
        // Nodes are made only for entries of folders above `node_depth`; deeper folders just add
        // their bytes to the chain.
        const bool make_nodes = job.node && job.depth < node_depth;
        std::uint64_t total = 0;
        std::uint64_t count = 0;
        std::uint64_t small = 0;  // files without a node of their own
        std::vector<NodePtr> fresh;
        // The folder's own path with a separator, reused for every entry that needs a full path.
        std::string child = job.path;
        if (child.empty() || child.back() != '/') child.push_back('/');
        const std::size_t base = child.size();

        while (const dirent* entry = ::readdir(dir.get())) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            // Counts every entry, including the links and failed stats skipped below.
            ++count;
            // After a cancel, the bytes summed so far are still added below.
            if (cancelled.load(std::memory_order_relaxed)) break;
#ifdef DT_LNK
            if (entry->d_type == DT_LNK) continue;  // links are never followed nor counted
#endif
            struct stat st;
            if (::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISLNK(st.st_mode)) continue;
            // With a cutoff, anything modified after it is skipped, folders included, so a
            // recently changed folder is not descended.
            if (job.cutoff && time::is_after(files::modified(st), *job.cutoff)) continue;

            if (S_ISDIR(st.st_mode)) {
                // Whatever holds a Trash is never offered whole; the Trash itself is judged by its name.
                if (ops::volume_trash_name(name))
                    for (const auto& node : job.chain) node->set_holds_trash();
                // Folders on another device are not descended, though the Trash check above still
                // marks the chain.
                if (static_cast<std::uint64_t>(st.st_dev) != job.device) continue;
                child.resize(base);
                child.append(name);
                // Both are spelt from the same home folder, so their texts compare without a
                // path object being built for every folder of the home scan.
                if (job.skip && child == job.skip->native()) continue;
                Job sub;
                sub.path = child;
                sub.chain.reserve(job.chain.size() + 1);
                sub.chain = job.chain;
                if (make_nodes) {
                    auto node = std::make_shared<Node>(child, utf8::decode_lossy(name), true, false,
                                                       job.depth + 1 < node_depth, false);
                    sub.chain.push_back(node);
                    fresh.push_back(node);
                    sub.node = std::move(node);
                }
                sub.depth = job.depth + 1;
                sub.device = job.device;
                sub.skip = job.skip;
                push(std::move(sub));
            } else {
                // Allocated size, not length: st_blocks is in 512-byte units, so 8 blocks give
                // 4096 bytes and a sparse file counts only what it takes on disk.
                const auto bytes = static_cast<std::uint64_t>(st.st_blocks) * 512;
                total += bytes;
                // Files of at least `file_node_bytes` get a listed node of their own; smaller ones
                // only raise the small-file count.
                if (make_nodes && bytes >= file_node_bytes) {
                    child.resize(base);
                    child.append(name);
                    fresh.push_back(
                        std::make_shared<Node>(child, utf8::decode_lossy(name), false, false, false, true, bytes));
                } else if (make_nodes) {
                    ++small;
                }
            }
        }

        entries_seen.fetch_add(count, std::memory_order_relaxed);
        // The same total goes to every node in the chain: for root → A → B, each of the three
        // grows by it.
        if (total != 0)
            for (const auto& node : job.chain) node->add_size(total);
        if (job.node) job.node->append_children(fresh);
        // `small` is nonzero only when `make_nodes` holds, which needs `job.node`.
        if (small != 0) job.node->add_small_files(small);
    } else if (const int why = errno; (why != ENOENT && why != ENOTDIR) || job.depth == 0) {
        // Everything above it counts without it, and the folder itself says why. A folder gone
        // while the scan ran is simply not there; the one a scan was asked to measure (depth 0)
        // that is not there, or is no folder, is never read as an empty one.
        for (const auto& node : job.chain) node->set_partial();
        // Only a job with its own node records the errno; deeper folders leave just their
        // ancestors partial.
        if (job.node) job.node->set_unreadable(why);
    }
    // Set even when the folder could not be read, so `is_done` can still turn true.
    if (job.node) job.node->set_listed();

    folders_read.fetch_add(1, std::memory_order_relaxed);
    for (const auto& node : job.chain) node->add_pending(-1);
    // The empty lock makes sure a worker that has just found the queue empty is already waiting
    // before the notify, so the wake-up is not lost.
    if (pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        { std::lock_guard lock(mutex); }
        wakeup.notify_all();
    }
}

// --- Scan ---------------------------------------------------------------------------------

Scan Scan::folder(const std::filesystem::path& path) {
    Scan scan;
    scan.root = std::make_shared<Node>(path, root_name(path), true, false, true, false);
    scan.engine = std::make_shared<Engine>();
    struct stat st;
    // If stat fails the device is 0, and the read of this depth-0 job then records why.
    const std::uint64_t device = ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_dev) : 0;
    Job job;
    job.path = path.native();
    job.chain = {scan.root};
    job.node = scan.root;
    job.depth = 0;
    job.device = device;
    scan.engine->push(std::move(job));
    start(scan.engine);
    return scan;
}

void Scan::start(const std::shared_ptr<Engine>& engine) {
    // Held: one count that no folder ever gives back, so the scan runs until it is cancelled.
    if (g_hold_new_scans.load()) engine->pending.fetch_add(1, std::memory_order_acq_rel);
    const unsigned count = worker_count();
    unsigned started = 0;
    for (unsigned i = 0; i < count; ++i) {
        // Used by tests to make every thread start fail.
        if (g_fail_thread_starts.load()) continue;
        try {
            // Each thread holds its own shared_ptr to the engine, so the engine outlives a `Scan`
            // that is destroyed mid-scan.
            std::thread([engine, i] {
                threads::set_name("tovel-scan-" + std::to_string(i));
                threads::lower_priority();
                Engine::worker(engine);
            }).detach();
            ++started;
        } catch (const std::system_error&) {
            // Not retried: the others share the queue.
        }
    }
    // Without a single worker the queue would never be read and the scan would run for ever:
    // read it here instead, so the scan still ends with its tree.
    if (started == 0) Engine::worker(engine);
}

// Cancels this scan before taking the other's; the moved-from engine pointer is null, so the
// other's destructor cancels nothing.
Scan& Scan::operator=(Scan&& other) noexcept {
    if (this != &other) {
        cancel();
        insights = std::move(other.insights);
        root = std::move(other.root);
        engine = std::move(other.engine);
    }
    return *this;
}

Scan::~Scan() { cancel(); }

// Workers exit at their next check; they are detached and never joined, and the nodes keep the
// sizes reached so far.
void Scan::cancel() {
    if (!engine) return;
    engine->cancelled.store(true, std::memory_order_release);
    { std::lock_guard lock(engine->mutex); }
    engine->wakeup.notify_all();
}

// A held scan never reaches zero pending, so it runs until cancelled.
bool Scan::is_running() const {
    return engine && engine->pending.load(std::memory_order_acquire) != 0 &&
           !engine->cancelled.load(std::memory_order_acquire);
}

std::uint64_t Scan::entries_seen() const {
    return engine ? engine->entries_seen.load(std::memory_order_relaxed) : 0;
}

std::uint64_t Scan::folders_read() const {
    return engine ? engine->folders_read.load(std::memory_order_relaxed) : 0;
}

void Scan::expect_entries(std::uint64_t count) {
    if (engine) engine->expected_entries.store(count, std::memory_order_relaxed);
}

float Scan::progress() const {
    if (!is_running()) return 1.0f;
    const std::uint64_t expected = engine->expected_entries.load(std::memory_order_relaxed);
    double ratio;
    if (expected != 0) {
        ratio = static_cast<double>(engine->entries_seen.load(std::memory_order_relaxed)) /
                static_cast<double>(expected);
    } else {
        const std::uint64_t found = std::max<std::uint64_t>(engine->folders_found.load(std::memory_order_relaxed), 1);
        ratio = static_cast<double>(engine->folders_read.load(std::memory_order_relaxed)) /
                static_cast<double>(found);
    }
    const double capped = std::min(ratio * 1000.0, 990.0);
    const auto thousandths = static_cast<std::uint64_t>(capped > 0 ? capped : 0);
    std::uint64_t best = engine->best_progress.load(std::memory_order_relaxed);
    while (thousandths > best &&
           !engine->best_progress.compare_exchange_weak(best, thousandths, std::memory_order_relaxed)) {
    }
    return static_cast<float>(std::max(best, thousandths)) / 1000.0f;
}

namespace testing {
// Test hooks: one makes thread starts fail, the other keeps new scans running until cancelled.
void fail_thread_starts(bool fail) { g_fail_thread_starts.store(fail); }
void hold_new_scans(bool hold) { g_hold_new_scans.store(hold); }
}  // namespace testing

}  // namespace tovel::scan
