#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// The fields a print template can show, by kind (0 病历表, 1 处方笺, 2 消费单): each field's caption and the
// parameter the template designer places for it.
namespace TemplateFields {

constexpr int32_t kKindCount = 3;
// The kind's name as the report designer knows it.
const char* KindName(int32_t kind);
// The kind's fields in list order; none for a kind outside 0 to 2.
const std::vector<std::pair<const char*, const char*>>& Fields(int32_t kind);

} // namespace TemplateFields
