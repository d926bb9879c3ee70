#include "support/screen/DeskScreenFixture.h"

#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "common/IniFile.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/GridInspector.h"
#include "common/platform/ProgramFolder.h"
#include "support/ui/PageOf.h"

#include <QPoint>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <optional>

ClinicOptions DeskScreenFixture::clinicOptions() const
{
    ClinicOptions options;
    options.weChatScanDelay = std::chrono::milliseconds(0);
    return options;
}

void DeskScreenFixture::SetUp()
{
    ScreenClinicFixture::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::create_directories(keys.Folder() / "config");
    ASSERT_TRUE(IniFile::Write(ProgramFolder::Path() + "config/basic.ini", "account", "登录方式", "2"));
}

ChargePage& DeskScreenFixture::charge() const
{
    return PageOf<ChargePage>(*window);
}

PharmacyPage& DeskScreenFixture::pharmacy() const
{
    return PageOf<PharmacyPage>(*window);
}

void DeskScreenFixture::clickRow(AdvancedGridEx& grid, int row)
{
    const std::optional<QPoint> at = GridInspector::CellPoint(grid, row, 0);
    ASSERT_TRUE(at.has_value());
    clickAt(GridInspector::MouseTarget(grid)->mapToGlobal(*at));
}
