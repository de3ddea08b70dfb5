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
    // The bytes are only a floor: some of the junk is of a size that could not be read.
    bool at_least() const { return at_least_; }
    void set(std::uint64_t bytes, bool at_least = false);

    // The app's one figure, made on first use as a child of `app`.
    static Junk* of(QObject* app);

signals:
    void changed();

private:
    std::optional<std::uint64_t> bytes_;
    bool at_least_ = false;
};

}  // namespace tovel::views::home
