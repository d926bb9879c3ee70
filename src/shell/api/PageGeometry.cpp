#include "shell/api/PageGeometry.h"

#include <algorithm>

namespace {

constexpr int32_t kBesideThePickLists = 815;
// A caption of four 16-pixel characters ("销售价格") with its margins, and a name of six.
constexpr int32_t kFigureColumn = 68;
constexpr int32_t kItemNameColumn = 96;

// w × n / d, computed wide so that no screen width overflows; the fraction is dropped.
int32_t share(int32_t w, int32_t n, int32_t d)
{
    return static_cast<int32_t>(int64_t{w} * n / d);
}

} // namespace

int32_t PageGeometry::PickListWidth(int32_t screenWidth)
{
    return static_cast<int32_t>(std::max<int64_t>(int64_t{screenWidth} - kBesideThePickLists, 0));
}

std::array<int32_t, 6> PageGeometry::ChargeItemPickerColumns(int32_t screenWidth)
{
    const int32_t w = PickListWidth(screenWidth);
    int32_t name = share(w, 300, 800);
    const int32_t margin = share(w, 50, 800);
    int32_t figure = share(w - name - margin, 100, 500);
    // On a narrower screen the figures keep their captions on one line while the name keeps six characters.
    if (figure < kFigureColumn && w - margin - 5 * kFigureColumn >= kItemNameColumn) {
        figure = kFigureColumn;
        name = w - margin - 5 * figure;
    }
    return {name + 1, figure, figure, figure, figure, std::max(figure - 1, 0)};
}

std::array<int32_t, 5> PageGeometry::AddressPickerColumns(int32_t screenWidth)
{
    const int32_t w = PickListWidth(screenWidth);
    const int32_t number = share(w, 50, 800);
    const int32_t rest = w - 2 * number;
    return {number, share(rest, 140, 800) + 3, share(rest, 200, 800), share(rest, 500, 800), 0};
}

std::array<int32_t, 7> PageGeometry::PatientSearchColumns()
{
    return {0, 100, 50, 50, 150, 301, 0};
}

int32_t PageGeometry::PageHeight(int32_t screenHeight, int32_t navigationBarFoot, int32_t taskbarInside)
{
    return static_cast<int32_t>(
        std::max<int64_t>(int64_t{screenHeight} - navigationBarFoot - std::max(taskbarInside, 0), 0));
}

int32_t PageGeometry::LoadingPictureLeft(int32_t screenWidth, int32_t pictureWidth)
{
    return static_cast<int32_t>((int64_t{screenWidth} - pictureWidth) / 2);
}

int32_t PageGeometry::LoadingPictureTop(int32_t listHeight)
{
    return listHeight / 2;
}
