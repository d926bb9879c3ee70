#pragma once

#include "common/Text.h"
#include "core/ServerReply.h"

#include <array>
#include <optional>

// The ten tiles of the home page's "今日数据", counted from the reply to "outpatient_100": row 0 待接诊,
// 待收费, 待发药, 门诊量, 库存预警; row 1 已接诊, 已收费, 已发药, 处方量, 欠费金额.
struct TodayFigures
{
    std::array<std::array<Text, 5>, 2> values;
};

// The tiles' values; nothing when the reply's "state" is not "1" (the tiles keep what they show).
std::optional<TodayFigures> ParseTodayFigures(const ServerReply& reply);
