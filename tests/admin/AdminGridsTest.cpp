#include "admin/AdminGrids.h"

#include "admin/TemplateFields.h"
#include "core/AppGlobals.h"
#include "shell/api/TextHelpers.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <string>

namespace {

using AdminGrids::AdminList;

std::vector<int32_t> widths(AdminList list, int32_t gridWidth)
{
    std::vector<int32_t> result;
    for (const AdminGrids::Column& column : AdminGrids::Columns(list, gridWidth)) {
        result.push_back(column.width);
    }
    return result;
}

TEST(AdminGrids, ColumnWidthsFollowTheGridsWidth)
{
    struct Case
    {
        AdminList list;
        int32_t width;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {AdminList::Departments, 35, {9, 7, 7, 7, 3}},
        {AdminList::Staff, 74, {10, 10, 10, 10, 10, 10, 14}},
        // The last column keeps within the grid: four pixels fewer here would cut its delete button.
        {AdminList::Staff, 70, {10, 10, 10, 10, 10, 10, 10}},
        {AdminList::Staff, 72, {10, 10, 10, 10, 10, 10, 12}},
        {AdminList::RegistrationFees, 61, {10, 10, 10, 10, 10, 10}},
        {AdminList::TreatmentFees, 60, {25, 10, 5, 5, 5, 10}},
        {AdminList::OtherFees, 61, {25, 10, 5, 5, 5, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(widths(c.list, c.width), c.expected);
    }
    // The card packages' two prices keep room for 12345.67 past their inset where their share is narrower; the
    // package's name gives what they take.
    const int32_t price = std::max(65, MoneyColumnWidth(fontYaHei16, 10));
    const int32_t name = 330 - 2 * (price - 65);
    EXPECT_EQ(widths(AdminList::CardPackages, 1000),
              (std::vector<int32_t>{name, price, 65, 65, 65, 65, 65, price, 65, 150}));
    const std::vector<int32_t> card = widths(AdminList::CardPackages, 1000);
    EXPECT_EQ(std::accumulate(card.begin(), card.end(), 0), 1000);
}

TEST(AdminGrids, OnlyTheLastColumnHoldsTheButtons)
{
    for (AdminList list : {AdminList::Departments,
                           AdminList::Staff,
                           AdminList::RegistrationFees,
                           AdminList::TreatmentFees,
                           AdminList::CardPackages}) {
        const std::vector<AdminGrids::Column> columns = AdminGrids::Columns(list, 1720);
        for (size_t c = 0; c < columns.size(); ++c) {
            EXPECT_EQ(columns[c].operations, c + 1 == columns.size());
        }
        EXPECT_EQ(std::string(columns.back().header), "操作列表");
    }
    const std::vector<AdminGrids::Column> staff = AdminGrids::Columns(AdminList::Staff, 1720);
    // u = 245: the two buttons share the last column, 249 wide.
    EXPECT_EQ(staff.back().editLeft, 0);
    EXPECT_EQ(staff.back().editWidth, 124);
    EXPECT_EQ(staff.back().deleteLeft, 124);
}

TEST(AdminGrids, TheButtonsEndInsideTheirColumn)
{
    // The last column is the grid's edge: a button past it is cut. Grid widths of the three screen sizes.
    for (AdminList list : {AdminList::Departments,
                           AdminList::Staff,
                           AdminList::RegistrationFees,
                           AdminList::TreatmentFees,
                           AdminList::CardPackages}) {
        for (const int32_t width : {1710, 1156, 1070}) {
            const AdminGrids::Column last = AdminGrids::Columns(list, width).back();
            SCOPED_TRACE(std::string(last.header) + " " + std::to_string(width));
            EXPECT_LE(last.editLeft + last.editWidth, last.width);
            EXPECT_LE(last.deleteLeft + last.deleteWidth, last.width);
            EXPECT_GE(last.deleteLeft, last.editLeft + last.editWidth);
        }
    }
    // Departments at 1720: u = 344; the delete button starts 10 pixels after the edit button and ends with the
    // column, 172 wide.
    const AdminGrids::Column departments = AdminGrids::Columns(AdminList::Departments, 1720).back();
    EXPECT_EQ(departments.deleteLeft, 96);
    EXPECT_EQ(departments.deleteWidth, 76);
}

TEST(AdminGrids, DeleteBoxesSitBesideTheirRow)
{
    // Staff: s = 245.
    AdminGrids::DeleteBoxPlace p = AdminGrids::DeleteBoxOf(AdminList::Staff, 1720, 3);
    EXPECT_EQ(p.box.left, 1470);
    EXPECT_EQ(p.box.top, 121);
    EXPECT_EQ(p.box.width, 250);
    EXPECT_EQ(p.confirm.left, (81 - 49) / 3);
    EXPECT_EQ(p.confirm.width, 81);
    EXPECT_EQ(p.cancel.left, 2 * 10 + 81);
    EXPECT_EQ(p.cancel.width, 49);
    // Departments: s = 172.
    p = AdminGrids::DeleteBoxOf(AdminList::Departments, 1720, 2);
    EXPECT_EQ(p.box.left, 1720 - 172 - 1);
    EXPECT_EQ(p.box.top, 80);
    EXPECT_EQ(p.confirm.width, 86);
    EXPECT_EQ(p.cancel.width, 57);
    // Fee lists: s = W / 6, the card list's s = W * 150 / 1000.
    EXPECT_EQ(AdminGrids::DeleteBoxOf(AdminList::OtherFees, 1720, 1).box.left, 1720 - 286);
    EXPECT_EQ(AdminGrids::DeleteBoxOf(AdminList::OtherFees, 1720, 1).confirm.width, 2 * 95);
    EXPECT_EQ(AdminGrids::DeleteBoxOf(AdminList::CardPackages, 1720, 1).box.width, 258);
}

TEST(TemplateFields, EachKindListsItsFieldsBesideTheirParameters)
{
    EXPECT_EQ(TemplateFields::Fields(0).size(), 16u);
    EXPECT_EQ(TemplateFields::Fields(1).size(), 19u);
    EXPECT_EQ(TemplateFields::Fields(2).size(), 12u);
    EXPECT_TRUE(TemplateFields::Fields(3).empty());
    for (int32_t kind = 0; kind < TemplateFields::kKindCount; ++kind) {
        for (const auto& [caption, parameter] : TemplateFields::Fields(kind)) {
            // "*主诉" goes with "#数据_主诉", "*费别" with "#参数_费别".
            const std::string name = std::string(caption).substr(1);
            const std::string param(parameter);
            EXPECT_EQ(param.substr(param.size() - name.size()), name);
        }
    }
    EXPECT_EQ(std::string(TemplateFields::KindName(1)), "处方笺");
    EXPECT_EQ(std::string(TemplateFields::KindName(5)), "");
}

} // namespace
