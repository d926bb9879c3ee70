#include "common/ClassInfo.h"
#include "common/platform/WorkerThread.h"
#include "core/ClientApplication.h"
#include "core/ConnectionEvents.h"
#include "shell/DisplayMode.h"
#include "shell/MainWindow.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

// The class protocol registers these names, hashes them and compares them in every kind test. They are bytes of
// the protocol, not C++ names: renaming a class leaves them alone.
TEST(ProtocolClassNames, AreTheRegisteredBytesWhateverTheClassesAreCalled)
{
    struct Case
    {
        const ClassInfo& info;
        const char* name;
        uint32_t hash;
    };
    const Case cases[] = {
        {MainWindow::GetClassInfo(), "rg_Vantiro_app::rg_ExuiQiDongChuangKou", 0x4C68DA9Du},
        {ClientApplication::GetClassInfo(), "rg_Vantiro_app::rg_startup_class", 0x1827BBE3u},
        {ConnectionEvents::GetClassInfo(), "rg_Vantiro_app::rg_TongXunShiJianLei", 0x59C8AE87u},
        {WorkerThread::GetClassInfo(), "rg_Vantiro_app::rg_XianChengLei", 0x491CE94Fu},
        {DisplayMode::GetClassInfo(), "rg_Vantiro_app::rg_BingMu_FenBianLu", 0x1CE2E511u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.info.name, c.name);
        EXPECT_EQ(c.info.nameLength, std::string(c.name).size());
        EXPECT_EQ(c.info.nameHash, c.hash);
        EXPECT_EQ(c.info.nameHash, ClassNameHash(c.name));
    }
}

} // namespace
