#pragma once
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <condition_variable>
#include <expected>
#include <string>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "kit/bounds.hpp"
#include "kit/tasks.hpp"

namespace tovel::views::kit {

inline constexpr std::chrono::milliseconds PROGRESS_INTERVAL{150};

namespace detail {

// One run: what a user's action started and every step that follows from its answers.
struct RunState {
    bool stopped = false;  // latched by the user's Stop; never cleared
};

// What a worker shares with its job: whether it has ended, and the job to report to while the
// job is alive. The job clears `owner` under the lock before it goes, so no report is posted
// to a job that is being destroyed.
struct JobShared {
    std::mutex lock;
    std::condition_variable ended_cv;
    bool ended = false;
    QObject* owner = nullptr;
    std::stop_source stop;
    std::shared_ptr<RunState> run;  // read on the UI thread only
};

struct Worker {
    std::shared_ptr<JobShared> shared;
    std::thread thread;
};

}  // namespace detail

// Whether the step running now on the UI thread follows from a run the user stopped. A job
// started while another job's answer is handed over (or while a stopped one answers) belongs to
// that job's run; one started otherwise, by the user's own action, begins a new run. The user's
// Stop latches the run of the job it stops, and the latch holds for every later step of that
// run, whatever the run earned before it.
bool run_stopped();

// The part of a job that QML and the page see: whether it runs, and a tick while it runs so that
// a progress record can be redrawn on its own.
class JobBase : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KitJob)
    QML_UNCREATABLE("owned by a view")
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    // Long work only: how long it has been running ("12 s"), and whether the user may stop it.
    Q_PROPERTY(QString elapsed READ elapsed_label NOTIFY elapsedChanged)
    Q_PROPERTY(bool stoppable READ stoppable NOTIFY runningChanged)

public:
    explicit JobBase(QObject* parent);
    ~JobBase() override;

    bool running() const { return running_; }
    // Asks the running work to stop: its stop token is set and any tool it waits on is ended. Its
    // result is dropped and on_done is not called.
    void stop();
    // A query is ended past its timeout and answers timed_out_sentence(...); long work (the
    // default) has none, counts its seconds and can be stopped by the user. Applies from the next start.
    void set_bound(Bound bound) { bound_ = bound; }
    Bound bound() const { return bound_; }
    // A query whose work ends itself within a known time: its timeout, in place of the bound's,
    // is then only a backstop (zero: the bound's again). Applies from the next start.
    void set_timeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    bool stoppable() const { return running_ && bound_ == Bound::Long; }
    // How long the current run has gone on; zero when none runs.
    std::chrono::seconds running_for() const;
    QString elapsed_label() const;
    // A quiet job's start and stop leave its page alone: for work whose page redraws itself when
    // it should (a reading made from its own drawing, readings drawn together once all are in).
    void set_quiet(bool quiet) { quiet_ = quiet; }
    // The user's Stop: like stop(), but the work answers STOPPED_BY_USER; with
    // set_stop_keeps_result, the work is only asked to stop and answers with what it did.
    Q_INVOKABLE void cancel();
    void set_stop_keeps_result(bool keep) { stop_keeps_result_ = keep; }
    // Work that changes something (a move, a hand-off, a change to the system) never starts in a
    // run the user stopped: it answers STOPPED_BY_USER at once.
    void set_changes(bool changes) { changes_ = changes; }
    // While the work runs, `progressed` is emitted every interval (off by default, zero turns it
    // off again); PROGRESS_INTERVAL suits a progress record.
    void set_progress_interval(std::chrono::milliseconds interval);

signals:
    void runningChanged();
    void progressed();
    void elapsedChanged();

protected:
    using Body = std::function<void(std::stop_token, const std::shared_ptr<detail::JobShared>&)>;
    // Stops the current run, then starts body on a worker thread named like every background task.
    // The error is the sentence for a thread that could not start.
    std::expected<void, std::string> launch(Body body);
    // Posts deliver(job) to the job on the UI thread unless the job is gone by then.
    static void post(const std::shared_ptr<detail::JobShared>& shared, std::function<void(JobBase&)> deliver);
    // True when the report comes from the current run, which then ends.
    bool finish_if_current(const std::shared_ptr<detail::JobShared>& shared);
    // How the current run answers when it is ended from the UI thread (its timeout, the user's Stop).
    void set_abort(std::function<void(std::string)> abort) { abort_ = std::move(abort); }

private:
    void reap_ended();
    void set_running(bool running);
    // Ends the current run and has it answer `why`.
    void abort(std::string why);

    bool running_ = false;
    Bound bound_ = Bound::Long;
    std::chrono::milliseconds timeout_{0};
    bool stop_keeps_result_ = false;
    bool changes_ = false;
    bool quiet_ = false;
    std::chrono::steady_clock::time_point started_;
    std::function<void(std::string)> abort_;
    QTimer deadline_;
    QTimer clock_;
    bool ticks_ = false;
    std::vector<detail::Worker> workers_;
    std::shared_ptr<detail::JobShared> current_;
    QTimer ticker_;
};

// One kind of background work owned by a view: start(work, on_done) runs work on a worker thread
// and calls on_done with its result on the UI thread. Starting while a run is under way stops
// that run first (its result is dropped). Destroying the job stops its work and waits for it.
template <class T> class Job : public JobBase {
public:
    using Done = std::function<void(TaskResult<T>)>;
    using JobBase::JobBase;

    // work: TaskResult<T>(std::stop_token) or TaskResult<T>().
    template <class Work> void start(Work work, Done on_done) {
        auto shared_done = std::make_shared<Done>(std::move(on_done));
        auto launched = launch([work = std::move(work), done = shared_done](
                   std::stop_token token, const std::shared_ptr<detail::JobShared>& shared) mutable {
            TaskResult<T> result = [&]() -> TaskResult<T> {
                try {
                    if constexpr (std::is_invocable_v<Work&, std::stop_token>)
                        return work(token);
                    else
                        return work();
                } catch (...) {
                    return std::unexpected(std::string(PANICKED));
                }
            }();
            // A stopped run is no longer current: finish_if_current drops what it posts.
            auto boxed = std::make_shared<TaskResult<T>>(std::move(result));
            post(shared, [shared, boxed, done = std::move(done)](JobBase& job) {
                if (static_cast<Job&>(job).finish_if_current(shared)) (*done)(std::move(*boxed));
            });
        });
        if (!launched) {
            (*shared_done)(std::unexpected(launched.error()));
            return;
        }
        set_abort([shared_done](std::string why) { (*shared_done)(std::unexpected(std::move(why))); });
    }
};

}  // namespace tovel::views::kit
