#pragma once
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>

#include "kit/bounds.hpp"
#include "kit/job.hpp"
#include "tovel/process.hpp"

namespace tovel::views::kit {

// Waits on a worker between two values; false when the stream was stopped meanwhile.
bool rest(std::stop_token stop, std::chrono::milliseconds how_long);

namespace detail {

template <class T> struct Newest {
    std::mutex lock;
    std::optional<T> value;
};

}  // namespace detail

// A live stream: a worker that keeps producing values (a sampler, a watch on a tool) and leaves
// only the newest one for the UI thread. While it runs, `progressed` ticks on the UI thread at
// the given interval and each tick hands the newest value not yet taken to on_value. stop()
// ends it (a tool it waits on is ended too); so do its owner's destruction and the
// application's quit. Like any job, start() stops a run under way first.
template <class T> class Stream : public JobBase {
public:
    // Given to the worker: leaves a value for the UI thread, replacing one not yet taken.
    class Publish {
    public:
        void operator()(T value) const {
            std::lock_guard g(slot_->lock);
            slot_->value = std::move(value);
        }

    private:
        friend class Stream;
        explicit Publish(std::shared_ptr<detail::Newest<T>> slot) : slot_(std::move(slot)) {}
        std::shared_ptr<detail::Newest<T>> slot_;
    };
    using OnValue = std::function<void(T)>;
    // Why the stream ended on its own or was stopped by the user; not called after stop().
    using OnEnd = std::function<void(TaskResult<std::monostate>)>;

    explicit Stream(QObject* parent, std::chrono::milliseconds tick = PROGRESS_INTERVAL) : JobBase(parent) {
        set_progress_interval(tick);
        connect(this, &JobBase::progressed, this, [this] { take_newest(); });
        if (auto* app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, this, [this] { stop(); });
    }

    // work: void or TaskResult<std::monostate>, called with (std::stop_token, const Publish&);
    // it runs until it returns or its token is stopped. Without on_value, the owner takes the
    // values itself (take()), on its tick or when it likes.
    template <class Work> void start(Work work, OnValue on_value = {}, OnEnd on_end = {}) {
        auto slot = std::make_shared<detail::Newest<T>>();
        auto end = std::make_shared<OnEnd>(std::move(on_end));
        auto launched = launch([work = std::move(work), slot, end](
                                   std::stop_token token, const std::shared_ptr<detail::JobShared>& shared) mutable {
            const Publish publish(slot);
            TaskResult<std::monostate> result = [&]() -> TaskResult<std::monostate> {
                try {
                    if constexpr (std::is_void_v<std::invoke_result_t<Work&, std::stop_token, const Publish&>>) {
                        work(token, publish);
                        return std::monostate{};
                    } else {
                        return work(token, publish);
                    }
                } catch (...) {
                    return std::unexpected(std::string(PANICKED));
                }
            }();
            post(shared, [shared, result = std::move(result), end](JobBase& job) {
                auto& self = static_cast<Stream&>(job);
                if (!self.finish_if_current(shared)) return;
                self.take_newest();  // a value left just before the end
                if (*end) (*end)(result);
            });
        });
        if (!launched) {
            if (*end) (*end)(std::unexpected(launched.error()));
            return;
        }
        slot_ = std::move(slot);
        on_value_ = std::move(on_value);
        set_abort([end](std::string why) {
            if (*end) (*end)(std::unexpected(std::move(why)));
        });
    }

    // The newest value not yet taken, if any; taken values are not handed out again.
    std::optional<T> take() {
        std::optional<T> value;
        if (!slot_) return value;
        std::lock_guard g(slot_->lock);
        value.swap(slot_->value);
        return value;
    }
    // Whether a value waits to be taken.
    bool waiting() const {
        if (!slot_) return false;
        std::lock_guard g(slot_->lock);
        return slot_->value.has_value();
    }

private:
    void take_newest() {
        if (!on_value_) return;
        if (auto value = take()) on_value_(std::move(*value));
    }

    std::shared_ptr<detail::Newest<T>> slot_;
    OnValue on_value_;
};

// A stream's work that publishes read() once every `every`, from one start to the next, each
// read bounded like a query (a tool that hangs is ended), until the stream stops.
template <class T, class Read> auto every(std::chrono::milliseconds every, Read read) {
    return [every, read = std::move(read), bound = timeout_of(QUERY_BOUND)](
               std::stop_token stop, const typename Stream<T>::Publish& publish) mutable {
        do {
            const auto started = std::chrono::steady_clock::now();
            {
                proc::DeadlineScope deadline(bound);
                T value = read();
                if (stop.stop_requested()) return;
                publish(std::move(value));
            }
            const auto spent =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            if (!rest(stop, std::max(every - spent, std::chrono::milliseconds(0)))) return;
        } while (true);
    };
}

}  // namespace tovel::views::kit
