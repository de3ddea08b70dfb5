#pragma once
#include <QObject>

#include <cstdint>
#include <optional>

namespace tovel::views::home {

// The reclaimable bytes found by the last clean scan: the clean page writes it, the home page
// reads it. The page table makes one per app and hands it to both. Used on the UI thread only.
class Junk : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Absent until a clean scan has finished.
    std::optional<std::uint64_t> bytes() const { return bytes_; }
    void set(std::uint64_t bytes);

    // The app's one figure, made on first use as a child of `app`.
    static Junk* of(QObject* app);

signals:
    void changed();

private:
    std::optional<std::uint64_t> bytes_;
};

}  // namespace tovel::views::home
