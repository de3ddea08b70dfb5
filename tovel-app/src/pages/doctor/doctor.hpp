#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/job.hpp"
#include "kit/page_view.hpp"
#include "pages/doctor/checks.hpp"

namespace tovel::views::kit {
class ListModel;
}

namespace tovel::views::doctor {

// "{} thing{} worth a look" for the warnings and problems among the rows, and "{} check{} didn't
// finish" for the unfinished ones (the two joined by "; "), else "Everything looks healthy".
std::string summary_of(const std::vector<Check>& checks);

// The Doctor page: the checks run on a worker when the page is first shown and on request; the
// last results stay listed until the next run ends.
class DoctorView : public tovel::views::PageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* rows READ rowModel CONSTANT)

public:
    // Runs the checks, each probe within the bound it is given.
    using Runner = std::function<std::vector<Check>(std::chrono::milliseconds probe_bound)>;

    explicit DoctorView(QObject* parent = nullptr);
    DoctorView(Runner runner, QObject* parent = nullptr);
    ~DoctorView() override;

    bool running() const { return checks_job_.running(); }
    QString summary() const;
    QAbstractItemModel* rowModel() const;

    Q_INVOKABLE void run();
    // The fix link of a row.
    Q_INVOKABLE void fix(int row);

    // For tests.
    const std::optional<std::vector<Check>>& checks() const { return checks_; }

protected:
    // The first showing runs the checks; later showings keep the last results.
    void first_shown() override { run(); }

private:
    void redraw();

    Runner runner_;
    std::optional<std::vector<Check>> checks_;
    std::optional<std::string> failure_;
    kit::ListModel* model_;
    kit::Job<std::vector<Check>> checks_job_{this};
};

}  // namespace tovel::views::doctor
