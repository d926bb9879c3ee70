/*
 * Counts the day's records by payment status in one pass and writes the totals as texts into two
 * rows of tiles. One record can raise several counters, because the tiles overlap: a paid record
 * is both charged and still to be dispensed. Statuses outside the five handled cases add nothing.
 */
#include "core/replies/TodayFigures.h"

#include "common/Number.h"
#include "common/RowSplitter.h"

std::optional<TodayFigures> ParseTodayFigures(const ServerReply& reply)
{
    const JsonObject& json = reply.json;
    if (!reply.parsed || json.GetString("state") != Text("1")) {
        return std::nullopt;
    }
    int32_t waiting = 0;
    int32_t toCharge = 0;
    int32_t toDispense = 0;
    int32_t visits = 0;
    int32_t seen = 0;
    int32_t charged = 0;
    int32_t dispensed = 0;
    double unpaid = 0.0;
    for (const Text& row : RowSplitter::Split(json.GetString("data"), "|")) {
        JsonObject record;
        // A row that does not parse counts as one with an empty status.
        const Text status = record.Parse(row) ? record.GetString("payment_status") : Text();
        const bool pending = status == Text("待收");
        const bool owing = status == Text("欠费");
        const bool paid = status == Text("已收");
        const bool given = status == Text("已发药");
        // An empty status is a patient still waiting: it counts as a visit but not as seen, so
        // visits equals waiting plus seen.
        if (status.IsEmpty()) {
            ++waiting;
            ++visits;
            continue;
        }
        if (!pending && !owing && !paid && !given) {
            continue;
        }
        ++visits;
        ++seen;
        if (pending || owing) {
            ++toCharge;
        }
        // Dispensing does not wait for payment here, so pending and owing records count too. One
        // record each of empty, 待收, 已收 and 已发药 gives waiting 1, toCharge 1, toDispense 2, visits
        // 4, seen 3, charged 2 and dispensed 1.
        if (pending || owing || paid) {
            ++toDispense;
        }
        if (paid || given) {
            ++charged;
        }
        if (given) {
            ++dispensed;
        }
        if (owing) {
            unpaid += Number::ParseLeading(record.GetString("unpaid_amount"));
        }
    }
    TodayFigures figures;
    figures.values[0] = {
        Text::FromInt(waiting), Text::FromInt(toCharge), Text::FromInt(toDispense), Text::FromInt(visits), "0"};
    figures.values[1] = {Text::FromInt(seen),
                         Text::FromInt(charged),
                         Text::FromInt(dispensed),
                         Text::FromInt(visits),
                         Text::FromDouble(unpaid)};
    return figures;
}
