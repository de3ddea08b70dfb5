#include "pages/doctor/doctor.hpp"

#include <QGuiApplication>

#include <algorithm>

#include "kit/actions.hpp"
#include "kit/list_model.hpp"
#include "kit/theme.hpp"
#include "tovel/text.hpp"

namespace tovel::views::doctor {
namespace {

// The rows' roles, named once for the model and its rows.
namespace role {
const QString key("key"), name("name"), detail("detail"), icon("icon"), color("color"), fixLabel("fixLabel");
}  // namespace role

const std::vector<Check> NO_CHECKS;

const char* icon_of(Status s) {
    switch (s) {
        case Status::Good: return "circle-check";
        case Status::Warning: return "triangle-alert";
        case Status::Problem: return "circle-x";
        case Status::Info: return "info";
        case Status::Unfinished: return "dash";  // no verdict
    }
    return "info";
}

QString color_of(Status s) {
    switch (s) {
        case Status::Good: return QStringLiteral("#5FD08A");
        case Status::Warning: return QStringLiteral("#F0B45A");
        case Status::Problem: return QStringLiteral("#EF6B63");
        case Status::Info: return QStringLiteral("#B9BDC7");
        case Status::Unfinished: return kit::theme::colours().text_muted.name();
    }
    return QStringLiteral("#B9BDC7");
}

std::string things(std::ptrdiff_t n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); }

}  // namespace

std::string summary_of(const std::vector<Check>& checks) {
    const auto n = std::ranges::count_if(
        checks, [](const Check& c) { return c.status == Status::Warning || c.status == Status::Problem; });
    // A check that did not finish vouches for nothing: the page never reads healthy beside it.
    const auto unfinished = std::ranges::count(checks, Status::Unfinished, &Check::status);
    const std::string late = things(unfinished, "check") + " didn't finish";
    if (n == 0) return unfinished == 0 ? "Everything looks healthy" : late;
    const std::string worth = things(n, "thing") + " worth a look";
    return unfinished == 0 ? worth : worth + "; " + late;
}

DoctorView::DoctorView(QObject* parent) : DoctorView(run_checks, parent) {}

DoctorView::DoctorView(Runner runner, QObject* parent)
    : PageView(parent),
      runner_(std::move(runner)),
      model_(new kit::ListModel({role::key, role::name, role::detail, role::icon, role::color, role::fixLabel},
                                role::key, this)) {
    checks_job_.set_bound(kit::QUERY_BOUND);
}

DoctorView::~DoctorView() = default;

QAbstractItemModel* DoctorView::rowModel() const { return model_; }

QString DoctorView::summary() const {
    if (checks_job_.running()) return QStringLiteral("Examining your Mac\u2026");
    // A run whose worker failed has no rows to vouch for; it says so until the next run ends.
    if (failure_) return to_qstring("Couldn't run the checks: " + *failure_);
    return to_qstring(summary_of(checks_ ? *checks_ : NO_CHECKS));
}

void DoctorView::run() {
    if (checks_job_.running()) return;
    // Each probe is a query of its own, within the Doctor's shorter bound. The run ends its late
    // probes and answers with the rest, so the job's timeout, which would lose every row, is only
    // a backstop well past it.
    const auto query = kit::timeout_of(kit::QUERY_BOUND);
    const auto bound = query.count() > 0 ? std::min(PROBE_BOUND, query) : PROBE_BOUND;
    checks_job_.set_timeout(2 * (bound + kit::STOP_WAIT));
    checks_job_.start([runner = runner_, bound]() -> kit::TaskResult<std::vector<Check>> { return runner(bound); },
                      [this](kit::TaskResult<std::vector<Check>> r) {
                          if (r) {
                              checks_ = std::move(*r);
                              failure_.reset();
                          } else {
                              checks_ = std::vector<Check>{};
                              failure_ = r.error();
                          }
                          redraw();
                      });
}

void DoctorView::redraw() {
    QList<QVariantMap> rows;
    const auto& list = checks_ ? *checks_ : NO_CHECKS;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& c = list[i];
        rows.push_back({
            {role::key, int(i)},
            {role::name, to_qstring(c.name)},
            {role::detail, to_qstring(text::visible(c.detail))},
            {role::icon, QString::fromLatin1(icon_of(c.status))},
            {role::color, color_of(c.status)},
            {role::fixLabel, c.fix ? to_qstring(c.fix->first) : QString()},
        });
    }
    model_->set_rows(rows);
    notify();
}

void DoctorView::fix(int row) {
    if (!checks_ || row < 0 || std::size_t(row) >= checks_->size()) return;
    const auto& action = (*checks_)[std::size_t(row)].fix;
    if (!action) return;
    const Fix& f = action->second;
    if (f.kind == Fix::Kind::Url) {
        kit::open_path(*this, f.target);
        return;
    }
    // Only a hand-off that failed is worth a line: the fix itself shows in Terminal.
    clear_message();
    kit::run_in_terminal(*this, "tidyvane-doctor-fix", {f.target}, *QGuiApplication::clipboard(),
                         [this](const std::expected<std::string, std::string>& opened) {
                             if (!opened) set_error(opened.error());
                         });
}

}  // namespace tovel::views::doctor
