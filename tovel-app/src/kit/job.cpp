/*
 * Runs a job's body on a worker thread and hands its answers back to the UI thread. launch stops
 * the current run and starts a thread whose JobShared record holds the owner, the stop source and
 * an ended flag, then arms the deadline and the timers. A worker's answers go through post, which
 * queues them to the owner inside their RunState, so run_stopped, and any launch made while an
 * answer is delivered, can tell whether the user stopped that run. stop, abort and
 * finish_if_current end the current run and join workers that have ended. The destructor detaches
 * any worker that does not end in time.
 */
#include "kit/job.hpp"

#include <QMetaObject>

#include <algorithm>
#include <climits>

#include "kit/page_view.hpp"
#include "tovel/process.hpp"

namespace tovel::views::kit {

namespace {

// The run whose answer the UI thread is handing over now; null outside any.
thread_local std::shared_ptr<detail::RunState> delivering;

// Hands over within `run` for as long as it lives; a null run leaves the current one.
class Delivering {
public:
    // The outer run is saved and brought back on destruction, so deliveries can nest.
    explicit Delivering(std::shared_ptr<detail::RunState> run) : before_(delivering) {
        if (run) delivering = std::move(run);
    }
    ~Delivering() { delivering = std::move(before_); }
    Delivering(const Delivering&) = delete;
    Delivering& operator=(const Delivering&) = delete;

private:
    std::shared_ptr<detail::RunState> before_;
};

}  // namespace

// This is true only while an answer of a run the user stopped is being delivered, which includes
// the answer abort gives from cancel.
bool run_stopped() { return delivering && delivering->stopped; }

// The job has three timers: the ticker paces progress, the single-shot deadline ends a query, and
// the one-second clock refreshes the elapsed label of long work.
JobBase::JobBase(QObject* parent) : QObject(parent) {
    ticker_.setInterval(PROGRESS_INTERVAL);
    connect(&ticker_, &QTimer::timeout, this, [this] {
        emit progressed();
        PageView::job_ticked(*this);
    });
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        // The running_ check makes a timeout that fires after the run ended do nothing.
        if (running_) abort(timed_out_sentence(std::chrono::milliseconds(deadline_.interval())));
    });
    clock_.setInterval(1000);
    connect(&clock_, &QTimer::timeout, this, &JobBase::elapsedChanged);
}

// Stops every run and waits for each worker a while; one stuck past that (a system call that
// ignores the stop) is left to end on its own, and it can no longer report to anyone.
JobBase::~JobBase() {
    for (auto& w : workers_) {
        std::lock_guard g(w.shared->lock);
        // The owner is cleared under the lock, so a post from this worker afterwards finds no
        // owner and drops its answer.
        w.shared->owner = nullptr;
        w.shared->stop.request_stop();
    }
    // A single deadline serves every worker, so the whole wait is at most STOP_WAIT, not STOP_WAIT
    // for each one.
    const auto deadline = std::chrono::steady_clock::now() + STOP_WAIT;
    for (auto& w : workers_) {
        std::unique_lock g(w.shared->lock);
        const bool ended = w.shared->ended_cv.wait_until(g, deadline, [&] { return w.shared->ended; });
        g.unlock();
        // Only a worker that has ended is joined. A stuck one is detached, because destroying a
        // joinable std::thread would call std::terminate.
        if (ended)
            w.thread.join();
        else
            w.thread.detach();
    }
}

void JobBase::set_running(bool running) {
    if (running_ == running) return;
    running_ = running;
    if (running && ticks_) ticker_.start();
    if (running && bound_ == Bound::Long) clock_.start();
    if (!running) {
        ticker_.stop();
        deadline_.stop();
        clock_.stop();
        // Clearing abort_ means an abort after the run ended answers nobody.
        abort_ = nullptr;
    }
    emit runningChanged();
    emit elapsedChanged();
    // Whatever runs shows on its page (long work with its clock and Stop) however deep it sits.
    if (!quiet_) PageView::job_ran(*this);
}

void JobBase::set_progress_interval(std::chrono::milliseconds interval) {
    ticker_.setInterval(int(interval.count()));
    // An interval of zero or less turns ticking off.
    ticks_ = interval.count() > 0;
    if (running_ && ticks_) ticker_.start();
    if (!ticks_) ticker_.stop();
}

std::chrono::seconds JobBase::running_for() const {
    if (!running_) return std::chrono::seconds(0);
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_);
}

QString JobBase::elapsed_label() const {
    if (!stoppable()) return {};
    return QString::fromStdString(elapsed_text(running_for()));
}

void JobBase::abort(std::string why) {
    // The answer is taken before stop, because stop clears abort_ through set_running(false). The
    // run is also captured before stop resets current_, so the answer is delivered within that
    // run.
    auto answer = std::move(abort_);
    auto run = current_ ? current_->run : nullptr;
    stop();
    const Delivering within(std::move(run));
    if (answer) answer(std::move(why));
}

void JobBase::cancel() {
    if (!running_) return;
    // A stopped run refuses later launches of jobs that make changes within it.
    if (current_) current_->run->stopped = true;
    // When stop keeps the result, only a stop is requested: the run stays current and its body's
    // own answer still arrives.
    if (stop_keeps_result_ && current_) {
        std::lock_guard g(current_->lock);
        current_->stop.request_stop();
        return;
    }
    abort(std::string(STOPPED_BY_USER));
}

void JobBase::stop() {
    if (current_) {
        std::lock_guard g(current_->lock);
        current_->stop.request_stop();
    }
    current_.reset();
    reap_ended();
    set_running(false);
}

void JobBase::reap_ended() {
    std::erase_if(workers_, [](detail::Worker& w) {
        std::unique_lock g(w.shared->lock);
        if (!w.shared->ended) return false;
        g.unlock();
        w.thread.join();
        return true;
    });
}

std::expected<void, std::string> JobBase::launch(Body body) {
    // A launch made while an answer is being delivered joins that answer's run, so one stop covers
    // a whole chain of jobs; any other launch starts a new run.
    auto run = delivering ? delivering : std::make_shared<detail::RunState>();
    if (changes_ && run->stopped) return std::unexpected(std::string(STOPPED_BY_USER));
    stop();
    auto shared = std::make_shared<detail::JobShared>();
    shared->owner = this;
    shared->run = std::move(run);
    std::stop_token token = shared->stop.get_token();
    try {
        std::thread thread([shared, token, body = std::move(body)]() mutable {
            detail::name_worker_thread();
            {
                proc::StopScope scope(token);
                body(token, shared);
            }
            body = nullptr;  // what the work captured goes on this thread
            std::lock_guard g(shared->lock);
            shared->ended = true;
            shared->ended_cv.notify_all();
        });
        // The worker is recorded only once its thread has started; a failed start records nothing
        // and leaves the old run stopped.
        workers_.push_back({shared, std::move(thread)});
    } catch (const std::system_error& e) {
        return std::unexpected(detail::thread_start_failure(e));
    }
    current_ = std::move(shared);
    started_ = std::chrono::steady_clock::now();
    // A query's own positive timeout_ wins over the bound's timeout. A bound whose timeout is
    // zero, as long work has by default, gets no deadline.
    if (const auto timeout = bound_ == Bound::Query && timeout_.count() > 0 ? timeout_ : timeout_of(bound_);
        timeout.count() > 0) {
        // QTimer takes an int of milliseconds, so longer timeouts are held to INT_MAX.
        deadline_.setInterval(int(std::min<long long>(timeout.count(), INT_MAX)));
        deadline_.start();
    }
    set_running(true);
    return {};
}

void JobBase::post(const std::shared_ptr<detail::JobShared>& shared, std::function<void(JobBase&)> deliver) {
    // The owner is read under the lock, so it cannot be cleared by the destructor between the
    // check and the queueing.
    std::lock_guard g(shared->lock);
    QObject* owner = shared->owner;
    if (!owner) return;
    // Queued to the owner: dropped by Qt if the owner is destroyed before it runs.
    QMetaObject::invokeMethod(
        owner,
        [owner, run = shared->run, deliver = std::move(deliver)] {
            const Delivering within(run);
            deliver(*static_cast<JobBase*>(owner));
        },
        Qt::QueuedConnection);
}

bool JobBase::finish_if_current(const std::shared_ptr<detail::JobShared>& shared) {
    // An answer from a run that has since been replaced returns false and leaves the current run
    // alone.
    if (!current_ || current_ != shared) return false;
    current_.reset();
    reap_ended();
    set_running(false);
    return true;
}

}  // namespace tovel::views::kit
