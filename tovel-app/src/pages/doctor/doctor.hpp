#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/tasks.hpp"
#include "kit/page_view.hpp"
#include "pages/doctor/checks.hpp"

namespace tovel::views::kit {
class ListModel;
}

namespace tovel::views::doctor {

// "{} thing{} worth a look" for the warnings and problems among the rows, else
// "Everything looks healthy".
std::string summary_of(const std::vector<Check>& checks);

// The Doctor page: the checks run on a worker when the page is first shown and on request; the
// last results stay listed until the next run ends.
class DoctorView : public PageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* rows READ rowModel CONSTANT)

public:
    using Runner = std::function<std::vector<Check>()>;

    explicit DoctorView(QObject* parent = nullptr);
    DoctorView(Runner runner, QObject* parent = nullptr);
    ~DoctorView() override;

    bool running() const { return task_.has_value(); }
    QString summary() const;
    QAbstractItemModel* rowModel() const;

    // The page's first showing schedules the first run; later showings do nothing.
    Q_INVOKABLE void firstRender();
    Q_INVOKABLE void run();
    // The fix link of a row.
    Q_INVOKABLE void fix(int row);
    bool tick();

    // For tests.
    const std::optional<std::vector<Check>>& checks() const { return checks_; }

private:
    void redraw();

    Runner runner_;
    std::optional<views::kit::TaskHandle<std::vector<Check>>> task_;
    std::optional<std::vector<Check>> checks_;
    std::optional<std::string> failure_;
    bool started_ = false;
    kit::ListModel* model_;
};

}  // namespace tovel::views::doctor
