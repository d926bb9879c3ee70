/*
 * Renders a fixed table of section names and switches as INI-style text, encoding section by
 * section and joining the bytes.
 */
#include "support/RecordTemplate.h"

#include "common/Text.h"

std::string DefaultRecordTemplate()
{
    const char* const modules[][2] = {{"发病日期", "1"},
                                      {"主诉", "1"},
                                      {"望闻问切", "1"},
                                      {"既往史", "0"},
                                      {"现病史", "0"},
                                      {"过敏史", "0"},
                                      {"辨证", "1"},
                                      {"诊断", "1"},
                                      {"治法", "0"},
                                      {"方药", "0"}};
    std::string bytes;
    for (const auto& module : modules) {
        // Starting from a Text makes each + a concatenation, not pointer arithmetic. {"主诉", "1"}
        // becomes "[主诉]", CR LF, "state=1", CR LF.
        bytes += (Text("[") + module[0] + "]\r\nstate=" + module[1] + "\r\n").ToAnsi();
    }
    return bytes;
}
