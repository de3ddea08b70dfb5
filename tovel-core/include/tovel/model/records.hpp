#pragma once
// Records the Tovel tool sends as JSON: its history and the status helper's samples. Every member
// is named like its JSON key; the declared order is also the order of a record's array form. A
// sample's records note the members the helper did not give one reading of (`absent`): left out,
// null or given more than once, their defaults are no figures, and a reader of the sample shows
// them as unknown. The history refuses a member given more than once.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/model/json.hpp"

namespace tovel::model {

// The tool's record of past cleaning runs; the entries stay generic JSON for the settings page.
struct HistoryReport {
    std::uint32_t limit = 0;
    std::vector<Json> sessions;
    std::vector<Json> deletions;
    JsonObject logs;

    bool operator==(const HistoryReport&) const = default;
    static DeResult<HistoryReport> deserialize(Json value);
};

// Reads the history reply: one JSON value, white space around it allowed.
DeResult<HistoryReport> read_history_report(std::string_view json_text);

struct HardwareInfo {
    std::optional<std::string> model;
    std::optional<std::string> cpu_model;
    std::optional<std::string> total_ram;
    std::optional<std::string> disk_size;
    std::optional<std::string> os_version;

    Absent absent;  // members the sample left out, gave as null or gave more than once

    bool operator==(const HardwareInfo&) const = default;
    static DeResult<HardwareInfo> deserialize(Json value);
};

struct CpuStatus {
    double usage = 0.0;
    std::vector<double> per_core;
    std::int32_t core_count = 0;
    std::int32_t logical_cpu = 0;

    Absent absent;  // members the sample left out, gave as null or gave more than once

    bool operator==(const CpuStatus&) const = default;
    static DeResult<CpuStatus> deserialize(Json value);
};

struct MemoryStatus {
    std::uint64_t used = 0;
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    double used_percent = 0.0;
    std::uint64_t swap_used = 0;
    std::uint64_t swap_total = 0;
    std::uint64_t cached = 0;
    std::string pressure;
    JsonObject extra;

    Absent absent;  // members the sample left out, gave as null or gave more than once

    bool operator==(const MemoryStatus&) const = default;
    static MemoryStatus default_() { return {}; }
    static DeResult<MemoryStatus> deserialize(Json value);
};

struct DiskStatus {
    std::string mount;
    std::string device;
    std::uint64_t used = 0;
    std::uint64_t total = 0;
    double used_percent = 0.0;
    std::string fstype;
    bool external = false;
    std::string smart_status;
    std::uint64_t purgeable = 0;
    JsonObject extra;

    Absent absent;  // members the sample left out, gave as null or gave more than once

    bool operator==(const DiskStatus&) const = default;
    static DeResult<DiskStatus> deserialize(Json value);
};

struct NetworkStatus {
    std::string name;
    double rx_rate_mbs = 0.0;
    double tx_rate_mbs = 0.0;
    std::string ip;
    JsonObject extra;

    Absent absent;  // members the sample left out, gave as null or gave more than once

    bool operator==(const NetworkStatus&) const = default;
    static DeResult<NetworkStatus> deserialize(Json value);
};

struct DiskIoStatus {
    double read_rate = 0.0;
    double write_rate = 0.0;
    JsonObject extra;

    Absent absent;  // members the sample left out, gave as null or gave more than once

    bool operator==(const DiskIoStatus&) const = default;
    static DeResult<DiskIoStatus> deserialize(Json value);
};

struct BatteryStatus {
    double percent = 0.0;
    std::string status;
    std::string time_left;
    std::string health;
    std::int32_t cycle_count = 0;
    std::int32_t capacity = 0;
    JsonObject extra;

    Absent absent;  // members the sample left out, gave as null or gave more than once

    bool operator==(const BatteryStatus&) const = default;
    static DeResult<BatteryStatus> deserialize(Json value);
};

struct SystemProcess {
    std::int32_t pid = 0;
    std::int32_t ppid = 0;
    std::string name;
    std::string command;
    double cpu = 0.0;
    double memory = 0.0;
    std::uint64_t memory_bytes = 0;

    Absent absent;  // members the sample left out, gave as null or gave more than once

    bool operator==(const SystemProcess&) const = default;
    static DeResult<SystemProcess> deserialize(Json value);
};

// One sample of the status helper.
struct StatusSnapshot {
    std::optional<std::string> collected_at;
    std::optional<std::string> host;
    std::optional<std::string> platform;
    std::optional<std::string> uptime;
    std::uint64_t uptime_seconds = 0;
    std::uint64_t procs = 0;
    HardwareInfo hardware;
    std::int32_t health_score = 0;
    std::optional<std::string> health_score_msg;
    CpuStatus cpu;
    MemoryStatus memory;
    std::vector<DiskStatus> disks;
    std::uint64_t trash_size = 0;
    DiskIoStatus disk_io;
    std::vector<NetworkStatus> network;
    std::vector<BatteryStatus> batteries;
    std::optional<Json> thermal;
    std::vector<SystemProcess> top_processes;

    Absent absent;  // members the sample left out, gave as null or gave more than once

    bool operator==(const StatusSnapshot&) const = default;
    // Takes the value over; pass a copy to keep it.
    static DeResult<StatusSnapshot> deserialize(Json value);
};

}  // namespace tovel::model
