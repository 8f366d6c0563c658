/*
 * Turns one snapshot of figures into two outputs: PrometheusText writes exposition text through a
 * small string builder, and FiguresJson builds a JSON object that StatusJson later extends. Both
 * read only the struct they are given and keep nothing between calls. The latency figures come
 * through a borrowed pointer, which may be null and must stay valid for the whole call. Text
 * values pass through EscapedLabelValue on their way into the exposition, while the JSON leaves
 * escaping to Qt.
 */
#include "recorder/recorder_figures.h"

#include <QJsonArray>

#include <charconv>
#include <initializer_list>
#include <utility>

namespace recorder {

namespace {

using Labels = std::initializer_list<std::pair<const char*, std::string>>;

// The shortest text that reads back as value: "10", "0.0025".
std::string Number(double value) {
    // The longest shortest-form double, such as -2.2250738585072014e-308, has 24 characters, so 64
    // always suffice and the error code need not be checked. to_chars writes no terminating zero,
    // hence the string is cut at the returned end. It also ignores the locale, so the decimal sign
    // stays a point.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// Collects the exposition in one string. The format wants the samples of a family together below
// its header, so call Family first and then its Sample calls, without another family in between.
class CExposition {
public:
    // The shared labels are escaped and joined once, without braces, so that Sample can append
    // further labels behind them.
    explicit CExposition(const RecorderFigures& figures)
        : common("configuration=\"" + EscapedLabelValue(figures.configuration) +
                 "\",data_source=\"" + EscapedLabelValue(figures.dataSource) + "\"") {}

    void Family(const char* name, const char* type, const char* help) {
        text += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
    }
    // The shared labels are never empty, so each extra label can simply start with a comma. A
    // value of 12 with class "buffered" ends up as
    // name{configuration="...",data_source="...",class="buffered"} 12. Label values are escaped
    // here, so callers pass them raw; names are written as they are.
    void Sample(const std::string& name, double value, Labels labels = {}) {
        text += name + "{" + common;
        for (const auto& [label, labelValue] : labels) {
            text += std::string(",") + label + "=\"" + EscapedLabelValue(labelValue) + "\"";
        }
        text += "} " + Number(value) + "\n";
    }
    void Gauge(const char* name, const char* help, double value) {
        Family(name, "gauge", help);
        Sample(name, value);
    }
    void Counter(const char* name, const char* help, double value) {
        Family(name, "counter", help);
        Sample(name, value);
    }
    // Moves the text out, so this must be the last call on the object.
    std::string Take() { return std::move(text); }

private:
    std::string common;
    std::string text;
};

} // namespace

// Works in a single pass, so a backslash it adds is not escaped again: a"b becomes a\"b. A
// carriage return is dropped, because the format has no escape for it; a CR LF pair therefore
// leaves just \n. UTF-8 sequences pass through unchanged, as none of their bytes equals one of
// these ASCII characters.
std::string EscapedLabelValue(const std::string& value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '"':
            escaped += "\\\"";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string PrometheusText(const RecorderFigures& f) {
    CExposition out(f);
    out.Family("veltrana_recorder_info", "gauge", "The recorder's version.");
    // A sample's value can only be a number, so the version travels as a label on a constant 1.
    out.Sample("veltrana_recorder_info", 1, {{"version", f.version}});
    out.Gauge("veltrana_recorder_uptime_seconds", "Seconds since the recorder started.",
              f.uptimeSeconds);

    out.Family("veltrana_events_received_total", "counter",
               "Tag events the servers sent, by class (invalid: refused for their time).");
    // Samples are doubles, which hold whole counts exactly up to 2^53.
    out.Sample("veltrana_events_received_total", static_cast<double>(f.events.receivedBuffered),
               {{"class", "buffered"}});
    out.Sample("veltrana_events_received_total", static_cast<double>(f.events.receivedDirect),
               {{"class", "direct"}});
    out.Sample("veltrana_events_received_total", static_cast<double>(f.events.invalid),
               {{"class", "invalid"}});
    out.Family("veltrana_events_stored_total", "counter",
               "Valid tag events held durably (in the database or the journal), by class.");
    out.Sample("veltrana_events_stored_total", static_cast<double>(f.events.heldBuffered),
               {{"class", "buffered"}});
    out.Sample("veltrana_events_stored_total", static_cast<double>(f.events.heldDirect),
               {{"class", "direct"}});

    out.Family("veltrana_events_rejected_total", "counter",
               "Events the database refused on their own, set aside into the rejected events.");
    out.Sample("veltrana_events_rejected_total", static_cast<double>(f.rejected), {});
    out.Gauge("veltrana_journal_waiting_events",
              "Events in the journal that wait to be stored in the database.",
              static_cast<double>(f.journalWaiting));
    out.Gauge("veltrana_journal_bytes", "Size of the journal file in bytes.",
              static_cast<double>(f.journalBytes));

    out.Gauge("veltrana_servers_configured", "RFID servers of the configuration being recorded.",
              f.servers.configured);
    out.Gauge("veltrana_servers_connected", "RFID servers logged in and reporting.",
              f.servers.connected);
    out.Gauge("veltrana_servers_held_back",
              "RFID servers not connected because the descriptor limit leaves no room.",
              f.servers.heldBack);

    out.Gauge("veltrana_database_up", "1 while events go to the database, else 0.",
              f.databaseUp ? 1 : 0);
    // Without an outage the family is left out altogether, since a 0 would read as an outage since
    // 1970. FiguresJson keeps the 0 instead.
    if (f.databaseDownSince > 0) {
        out.Gauge("veltrana_database_down_since_timestamp_seconds",
                  "Since when the database is not reached (Unix time).",
                  static_cast<double>(f.databaseDownSince));
    }
    if (f.lastErrorTime > 0) {
        out.Family("veltrana_database_last_error_timestamp_seconds", "gauge",
                   "When the database's last error came (Unix time), with its text.");
        // The message is part of the series' identity, so a different error text starts a
        // different series.
        out.Sample("veltrana_database_last_error_timestamp_seconds",
                   static_cast<double>(f.lastErrorTime), {{"message", f.lastError}});
    }
    out.Counter("veltrana_database_reconnects_total",
                "Times the database was reached again after it was lost.",
                static_cast<double>(f.reconnects));
    out.Counter("veltrana_database_reconnect_attempts_total",
                "Attempts made to reach the database again.",
                static_cast<double>(f.reconnectAttempts));

    if (f.storeLatency) {
        const CStoreLatency& latency = *f.storeLatency;
        out.Family("veltrana_store_duration_seconds", "histogram",
                   "Time taken to store events in the database (one insert, or one drain of "
                   "the journal).");
        // Histogram buckets are cumulative: each one includes those below it, so CountUpTo(i) is
        // written without subtracting the previous bucket. The bound goes through Number to give
        // "0.0025" rather than a padded "0.002500".
        for (std::size_t i = 0; i < CStoreLatency::kBoundsSeconds.size(); ++i) {
            out.Sample("veltrana_store_duration_seconds_bucket",
                       static_cast<double>(latency.CountUpTo(i)),
                       {{"le", Number(CStoreLatency::kBoundsSeconds[i])}});
        }
        // The format requires this closing bucket, and it must equal the _count sample, so both
        // take Count(). With 9 stores within the last bound and 1 slower, the last bound reads 9
        // and +Inf reads 10.
        out.Sample("veltrana_store_duration_seconds_bucket", static_cast<double>(latency.Count()),
                   {{"le", "+Inf"}});
        out.Sample("veltrana_store_duration_seconds_sum", latency.SumSeconds());
        out.Sample("veltrana_store_duration_seconds_count", static_cast<double>(latency.Count()));
    }
    return out.Take();
}

// Leaves out the configuration, the data source, the database state, the waiting events and the
// connected servers; StatusJson inserts those. Without a latency pointer, storeLatency is an empty
// object.
QJsonObject FiguresJson(const RecorderFigures& f) {
    QJsonObject latency;
    if (f.storeLatency) {
        QJsonArray buckets;
        // There is no +Inf entry here: stores slower than the last bound are count minus the last
        // bucket's count. The bounds are JSON numbers, not strings as in the exposition.
        for (std::size_t i = 0; i < CStoreLatency::kBoundsSeconds.size(); ++i) {
            buckets.append(
                QJsonObject{{"le", CStoreLatency::kBoundsSeconds[i]},
                            {"count", static_cast<qint64>(f.storeLatency->CountUpTo(i))}});
        }
        latency = QJsonObject{{"buckets", buckets},
                              {"count", static_cast<qint64>(f.storeLatency->Count())},
                              {"sumSeconds", f.storeLatency->SumSeconds()}};
    }
    QJsonObject lastError;
    if (f.lastErrorTime > 0) {
        lastError = QJsonObject{{"message", QString::fromStdString(f.lastError)},
                                {"time", static_cast<qint64>(f.lastErrorTime)}};
    }
    // The qint64 casts matter for the long fields, because a plain long is ambiguous among
    // QJsonValue's bool, int, double and qint64 constructors. An empty lastError is turned into
    // null, so a reader can tell "no error" without looking inside an object.
    return QJsonObject{
        {"schemaVersion", kStatusSchemaVersion},
        {"version", QString::fromStdString(f.version)},
        {"uptimeSeconds", f.uptimeSeconds},
        {"eventsReceived", QJsonObject{{"buffered", static_cast<qint64>(f.events.receivedBuffered)},
                                       {"direct", static_cast<qint64>(f.events.receivedDirect)},
                                       {"invalid", static_cast<qint64>(f.events.invalid)}}},
        {"eventsStored", QJsonObject{{"buffered", static_cast<qint64>(f.events.heldBuffered)},
                                     {"direct", static_cast<qint64>(f.events.heldDirect)}}},
        {"journalBytes", static_cast<qint64>(f.journalBytes)},
        {"eventsRejected", static_cast<qint64>(f.rejected)},
        {"serversConfigured", f.servers.configured},
        {"serversHeldBack", f.servers.heldBack},
        {"databaseUp", f.databaseUp},
        {"databaseDownSince", static_cast<qint64>(f.databaseDownSince)},
        {"lastError", lastError.isEmpty() ? QJsonValue() : QJsonValue(lastError)},
        {"reconnects", static_cast<qint64>(f.reconnects)},
        {"reconnectAttempts", static_cast<qint64>(f.reconnectAttempts)},
        {"storeLatency", latency},
    };
}

} // namespace recorder
