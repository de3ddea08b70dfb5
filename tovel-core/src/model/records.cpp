/*
 * Turns decoded JSON into the status and history records. Each record's deserialize builds a
 * static table that pairs a member with the JSON key that fills it, then moves the value into
 * de::read_record together with that table and a record name. read_history_report is the only
 * entry here that starts from raw text. It runs de::parse first and then the record reader, so
 * both text errors and field errors come back in the same DeResult. StatusSnapshot lists hardware,
 * cpu, memory, disks and its other parts as ordinary entries in its table.
 */
#include "tovel/model/records.hpp"

namespace tovel::model {

using de::field;

DeResult<HistoryReport> HistoryReport::deserialize(Json value) {
    using R = HistoryReport;
    // Being static constexpr, the table is built once and shared by every call; each entry ties a
    // member pointer to the key as spelled in the JSON.
    static constexpr de::Field<R> fields[] = {
        field<&R::limit>("limit"),
        field<&R::sessions>("sessions"),
        field<&R::deletions>("deletions"),
        field<&R::logs>("logs"),
    };
    // The value is taken by value and moved on, so a caller passing a temporary pays no copy;
    // "struct HistoryReport" is the record's name as handed to the reader.
    return de::read_record<R>(std::move(value), {"struct HistoryReport", fields});
}

DeResult<HistoryReport> read_history_report(std::string_view json_text) {
    // parse stops at more than 512 nested arrays and objects. It keeps a repeated key once, at its
    // first place, holding the given_twice() marker in place of either value. For example,
    // {"limit":1,"limit":2} leaves limit holding the marker.
    auto value = de::parse(json_text);
    // A text error such as "no JSON text" or "not JSON at byte 7" is returned unchanged, before
    // any field is read.
    if (!value) return std::unexpected(std::move(value.error()));
    return HistoryReport::deserialize(std::move(*value));
}

DeResult<HardwareInfo> HardwareInfo::deserialize(Json value) {
    using R = HardwareInfo;
    static constexpr de::Field<R> fields[] = {
        field<&R::model>("model"),         field<&R::cpu_model>("cpu_model"),   field<&R::total_ram>("total_ram"),
        field<&R::disk_size>("disk_size"), field<&R::os_version>("os_version"),
    };
    // Unlike HistoryReport, each status record passes &R::absent as a fourth argument; the third
    // is nullptr here and &R::extra for the records that have that member.
    return de::read_record<R>(std::move(value), {"struct HardwareInfo", fields, nullptr, &R::absent});
}

DeResult<CpuStatus> CpuStatus::deserialize(Json value) {
    using R = CpuStatus;
    static constexpr de::Field<R> fields[] = {
        field<&R::usage>("usage"),
        field<&R::per_core>("per_core"),
        field<&R::core_count>("core_count"),
        field<&R::logical_cpu>("logical_cpu"),
    };
    return de::read_record<R>(std::move(value), {"struct CpuStatus", fields, nullptr, &R::absent});
}

DeResult<MemoryStatus> MemoryStatus::deserialize(Json value) {
    using R = MemoryStatus;
    static constexpr de::Field<R> fields[] = {
        field<&R::used>("used"),
        field<&R::total>("total"),
        field<&R::available>("available"),
        field<&R::used_percent>("used_percent"),
        field<&R::swap_used>("swap_used"),
        field<&R::swap_total>("swap_total"),
        field<&R::cached>("cached"),
        field<&R::pressure>("pressure"),
    };
    // Like DiskStatus, NetworkStatus, DiskIoStatus and BatteryStatus, MemoryStatus hands the
    // reader its extra member; CpuStatus, SystemProcess and StatusSnapshot pass nullptr there.
    return de::read_record<R>(std::move(value), {"struct MemoryStatus", fields, &R::extra, &R::absent});
}

DeResult<DiskStatus> DiskStatus::deserialize(Json value) {
    using R = DiskStatus;
    static constexpr de::Field<R> fields[] = {
        field<&R::mount>("mount"),
        field<&R::device>("device"),
        field<&R::used>("used"),
        field<&R::total>("total"),
        field<&R::used_percent>("used_percent"),
        field<&R::fstype>("fstype"),
        field<&R::external>("external"),
        field<&R::smart_status>("smart_status"),
        field<&R::purgeable>("purgeable"),
    };
    return de::read_record<R>(std::move(value), {"struct DiskStatus", fields, &R::extra, &R::absent});
}

DeResult<NetworkStatus> NetworkStatus::deserialize(Json value) {
    using R = NetworkStatus;
    static constexpr de::Field<R> fields[] = {
        field<&R::name>("name"),
        field<&R::rx_rate_mbs>("rx_rate_mbs"),
        field<&R::tx_rate_mbs>("tx_rate_mbs"),
        field<&R::ip>("ip"),
    };
    return de::read_record<R>(std::move(value), {"struct NetworkStatus", fields, &R::extra, &R::absent});
}

DeResult<DiskIoStatus> DiskIoStatus::deserialize(Json value) {
    using R = DiskIoStatus;
    static constexpr de::Field<R> fields[] = {
        field<&R::read_rate>("read_rate"),
        field<&R::write_rate>("write_rate"),
    };
    return de::read_record<R>(std::move(value), {"struct DiskIoStatus", fields, &R::extra, &R::absent});
}

DeResult<BatteryStatus> BatteryStatus::deserialize(Json value) {
    using R = BatteryStatus;
    static constexpr de::Field<R> fields[] = {
        field<&R::percent>("percent"),         field<&R::status>("status"),
        field<&R::time_left>("time_left"),     field<&R::health>("health"),
        field<&R::cycle_count>("cycle_count"), field<&R::capacity>("capacity"),
    };
    return de::read_record<R>(std::move(value), {"struct BatteryStatus", fields, &R::extra, &R::absent});
}

DeResult<SystemProcess> SystemProcess::deserialize(Json value) {
    using R = SystemProcess;
    static constexpr de::Field<R> fields[] = {
        field<&R::pid>("pid"),
        field<&R::ppid>("ppid"),
        field<&R::name>("name"),
        field<&R::command>("command"),
        field<&R::cpu>("cpu"),
        field<&R::memory>("memory"),
        field<&R::memory_bytes>("memory_bytes"),
    };
    return de::read_record<R>(std::move(value), {"struct SystemProcess", fields, nullptr, &R::absent});
}

DeResult<StatusSnapshot> StatusSnapshot::deserialize(Json value) {
    using R = StatusSnapshot;
    // Table order sets nothing about the JSON: each entry is matched by key, so the reply may list
    // its members in any order.
    static constexpr de::Field<R> fields[] = {
        field<&R::collected_at>("collected_at"),
        field<&R::host>("host"),
        field<&R::platform>("platform"),
        field<&R::uptime>("uptime"),
        field<&R::uptime_seconds>("uptime_seconds"),
        field<&R::procs>("procs"),
        field<&R::hardware>("hardware"),
        field<&R::health_score>("health_score"),
        field<&R::health_score_msg>("health_score_msg"),
        field<&R::cpu>("cpu"),
        field<&R::memory>("memory"),
        field<&R::disks>("disks"),
        field<&R::trash_size>("trash_size"),
        field<&R::disk_io>("disk_io"),
        field<&R::network>("network"),
        field<&R::batteries>("batteries"),
        field<&R::thermal>("thermal"),
        field<&R::top_processes>("top_processes"),
    };
    return de::read_record<R>(std::move(value), {"struct StatusSnapshot", fields, nullptr, &R::absent});
}

}  // namespace tovel::model
