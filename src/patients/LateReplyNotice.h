#pragma once

#include "common/Text.h"

#include <string_view>

// The short notice of what the clinic did with a storing request of the patients page whose result the person was
// told is unknown, when its reply comes after all: "诊所已办理先前结果未知的新增患者，患者列表已更新。" or
// "诊所没有办理…".
Text LateReplyNotice(std::string_view type, bool done);
