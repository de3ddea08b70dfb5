#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/list_model.hpp"
#include "kit/job.hpp"
#include "kit/page_view.hpp"
#include "kit/stream.hpp"
#include "pages/status/readers.hpp"
#include "pages/status/sampling.hpp"
#include "pages/status/table.hpp"
#include "tovel/cli.hpp"
#include "tovel/model/records.hpp"

namespace tovel::views::status {

// One status sample: the decoded record, the same JSON kept whole for the members the record
// does not carry, and the GPU load and thermal state read beside it.
struct Sample {
    model::StatusSnapshot snapshot;
    model::Json raw;
    std::optional<double> gpu;
    std::string thermal;
};

// What the process reader hands in: the listing and the newest `top` run beside it.
struct ProcsRead {
    std::vector<RawProc> procs;
    std::optional<TopData> top;  // none until `top` has answered once
};

// The status page: a live monitor that samples only while the page is drawn. Each draw stamps
// `last_render`; the helper and the readers are live streams, and a tick of any of them stops
// them all 4 s after the last draw.
class StatusView : public tovel::views::PageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(bool hasSample READ hasSample NOTIFY changed)
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY changed)
    // The helper started but gave no sample that could be shown within the query bound (it said
    // nothing, or only what could not be read): the placeholder says so and offers a retry.
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
    // The cards and the table's headers have signals of their own: a new process listing every
    // few seconds does not rebuild the cards, nor a new sample the headers.
    Q_PROPERTY(QVariantMap cards READ cards NOTIFY cardsChanged)
    Q_PROPERTY(QVariantList headers READ headers NOTIFY headersChanged)
    Q_PROPERTY(QAbstractItemModel* procs READ procs CONSTANT)
    Q_PROPERTY(bool searchOpen READ searchOpen NOTIFY changed)
    Q_PROPERTY(QString filterText READ filterText NOTIFY changed)

public:
    using Clock = std::chrono::steady_clock;
    using GpuRead = std::pair<std::optional<double>, std::string>;
    using IconMap = std::map<std::string, std::optional<std::string>>;

    explicit StatusView(QObject* parent = nullptr);

    // A draw of the page: stamps the time and starts the sampler when it is not running.
    Q_INVOKABLE void drawn();

    bool hasSample() const { return sample_.has_value(); }
    QString waitingText() const;
    bool canRetry() const { return stalled_ && !sample_; }
    // Starts the status stream again after it fell silent.
    Q_INVOKABLE void retryStream();
    QVariantMap cards() const;
    QVariantList headers() const;
    QAbstractItemModel* procs() { return &model_; }
    bool searchOpen() const { return search_open_; }
    QString filterText() const { return filter_; }

    Q_INVOKABLE void headerClick(int column);
    Q_INVOKABLE void toggleSearch();
    Q_INVOKABLE void setFilter(const QString& text);
    // The row menu works on the row as it was drawn when the menu opened.
    Q_INVOKABLE QVariantList openRowMenu(int index);
    Q_INVOKABLE void rowMenuAction(const QString& action);

    // For tests: the clock the view reads, a sample handed in as the stream would, and what it holds.
    void set_clock(std::function<Clock::time_point()> clock) { clock_ = std::move(clock); }
    bool offer_sample(model::Json value) { return take_streamed(std::move(value)); }
    const std::optional<Sample>& sample() const { return sample_; }
    const std::deque<float>& cpu_history() const { return cpu_history_; }
    const std::deque<float>& memory_history() const { return memory_history_; }
    const std::deque<float>& gpu_history() const { return gpu_history_; }
    const std::deque<float>& network_history() const { return network_history_; }
    const std::optional<std::string>& watch_error() const { return watch_error_; }
    bool watching() const { return stream_.running(); }
    // The sampler runs: the helper or a reader.
    bool polling() const { return watching() || readers_running(); }
    const std::vector<ProcRow>& rows() const { return rows_; }
    const std::vector<ProcRow>& visible() const { return visible_; }
    double cpu_scale() const { return cpu_scale_; }
    Clock::time_point last_render() const { return last_render_; }
    bool readers_running() const { return gpu_stream_.running() || procs_stream_.running(); }

signals:
    void cardsChanged();
    void headersChanged();

protected:
    void first_shown() override { drawn(); }

private:
    Clock::time_point now() const { return clock_(); }
    bool older_than(std::optional<Clock::time_point> stamp, int seconds) const;
    // One step of the sampler, on each tick of its streams: stops or starts the helper and the
    // readers, and ends a helper that fell silent.
    void sample_step();
    void start_stream();
    void start_readers();
    // The helper gave nothing to show for the query bound: it is ended as if it had failed.
    void stream_stalled();
    // Whether the sample was taken.
    bool take_streamed(model::Json value);
    void take_gpu(GpuRead read);
    void take_procs(ProcsRead read);
    bool take_sample(model::Json value);
    void regroup();
    void fetch_icons();
    void refresh_table();
    void confirm_kill(bool force);
    // A change the cards show; the view's own signal too, which keeps the page drawing.
    void cards_changed();
    // With a sample on screen that is no longer current: what happened, and when the figures are from.
    std::string stale_line() const;
    void next_kill();

    std::function<Clock::time_point()> clock_ = [] { return Clock::now(); };
    std::optional<Sample> sample_;
    std::vector<ProcRow> rows_;
    std::optional<double> gpu_;
    std::string thermal_;  // none read yet
    std::vector<RawProc> procs_;
    TopData top_;
    IconMap icons_;
    std::deque<float> cpu_history_;
    std::deque<float> memory_history_;
    std::deque<float> gpu_history_;
    std::deque<float> network_history_;
    std::optional<std::string> watch_error_;
    std::vector<ProcRow> visible_;
    Clock::time_point last_render_;
    std::optional<Clock::time_point> watch_failed_at_;
    double cpu_scale_ = 100;
    TableSort sort_;
    bool search_open_ = false;
    QString filter_;
    kit::ListModel model_;
    std::optional<ProcRow> menu_row_;
    std::deque<std::pair<ProcRow, bool>> kills_;  // confirmed, signalled one after another
    // The silence check runs on the steady clock, not the page's: it bounds a real wait.
    Clock::time_point heard_at_;
    std::chrono::milliseconds stall_bound_{0};
    bool stalled_ = false;
    bool sample_sound_ = false;  // the shown sample reports nothing impossible
    bool refused_ = false;       // the helper's latest reading was not shown (not a sample, or absurd)
    std::optional<std::string> refusal_;  // why the reader refused the helper's latest sample
    std::chrono::system_clock::time_point sampled_at_;  // when the shown sample was taken, for the user

    // The status helper runs inside its stream until the stream stops; the readers repeat on
    // streams of their own, each at its pace.
    kit::Stream<model::Json> stream_{this};
    kit::Stream<GpuRead> gpu_stream_{this};
    kit::Stream<ProcsRead> procs_stream_{this};
    kit::Job<IconMap> icon_job_{this};
    kit::Job<std::monostate> kill_job_{this};
};

}  // namespace tovel::views::status
