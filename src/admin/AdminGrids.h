#pragma once

#include "common/ByteBuffer.h"
#include "common/TextArray.h"
#include "core/replies/AdminRecords.h"

#include <cstdint>
#include <vector>

class AdvancedGridEx;

// The management page's lists: their column sets as the grid's width gives them, the header row they are
// built with, the rows the list replies write, and where a row's delete box goes. Row 0 is the header; data
// row r shows entry r - 1 of the list's row cache.
namespace AdminGrids {

constexpr int32_t kRowHeight = 40;
constexpr uint32_t kEditBlue = 0xFF0088FFu;
constexpr uint32_t kDeleteRed = 0xFFFF0000u;
// The elements of an operations cell.
constexpr int32_t kEditElement = 1;
constexpr int32_t kDeleteElement = 2;

struct Column
{
    const char* header;
    int32_t width;
    int32_t textLeft;
    int32_t textWidth;
    int32_t align;
    // An operations column: its text element carries the header, elements 1 and 2 are the edit and delete
    // buttons at these lefts and widths.
    bool operations = false;
    int32_t editLeft = 0;
    int32_t editWidth = 0;
    int32_t deleteLeft = 0;
    int32_t deleteWidth = 0;
};

enum class AdminList
{
    Departments,
    Staff,
    RegistrationFees,
    TreatmentFees,
    OtherFees,
    CardPackages,
};
AdminList ListOfFees(FeeList list);

// The column set of a list whose grid is `width` pixels wide.
std::vector<Column> Columns(AdminList list, int32_t width);

// Deletes every column and row, then builds the columns and the header row, drawn once.
void Rebuild(AdvancedGridEx& grid, const std::vector<Column>& columns, const ByteBuffer& skin);
// Replaces the data rows with one row per entry, each with its cells and its edit and delete buttons. A grid
// without columns (never built) is left alone.
void FillRows(AdvancedGridEx& grid, const std::vector<TextArray>& rows);

struct Rect
{
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};
struct DeleteBoxPlace
{
    Rect box;
    Rect confirm;
    Rect cancel;
};
// The delete box of data row `row` of a list whose grid is `gridWidth` pixels wide.
DeleteBoxPlace DeleteBoxOf(AdminList list, int32_t gridWidth, int32_t row);

} // namespace AdminGrids
