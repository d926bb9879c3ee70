#pragma once

#include <array>
#include <cstdint>

// Sizes and places of the pages that follow from the screen (screenWidth, screenHeight), never from the
// window. Integer divisions drop the fraction. On a screen too narrow for the pick lists the widths that
// would come out negative are 0.
class PageGeometry
{
public:
    // The width the pick lists of the outpatient page share: the screen less the columns beside them.
    static int32_t PickListWidth(int32_t screenWidth);
    // Columns of the fee-item and package pick list: name, price, unit, top-up, gift, deduction.
    static std::array<int32_t, 6> ChargeItemPickerColumns(int32_t screenWidth);
    // Columns of the delivery-address pick list: number, recipient, phone, address, address id (hidden).
    static std::array<int32_t, 5> AddressPickerColumns(int32_t screenWidth);
    // Columns of the patient-search pick list; the first and the last are hidden.
    static std::array<int32_t, 7> PatientSearchColumns();

    // The record-image list: its own width, its one column, the height of one image card and the picture in it.
    static constexpr int32_t kRecordImageListWidth = 465;
    static constexpr int32_t kRecordImageColumnWidth = kRecordImageListWidth - 10;
    static constexpr int32_t kRecordImageCardHeight = kRecordImageListWidth * 13 / 10;
    static constexpr int32_t kRecordImagePictureWidth = kRecordImageColumnWidth - 30;
    static constexpr int32_t kRecordImagePictureHeight = kRecordImageCardHeight - 80;

    // The room a page has below the navigation bar: from the bar's foot down to the foot of the screen the pages
    // are laid out on, less the part of the desktop's panel that lies inside that screen (none when the screen is
    // the inside of a window maximised on the work area). A page's columns end there; what lies at `top` inside
    // the page and reaches the foot is PageHeight - top high. Never below 0.
    static int32_t PageHeight(int32_t screenHeight, int32_t navigationBarFoot, int32_t taskbarInside);

    // The reconnect banner spans the screen 80 pixels below its top.
    static constexpr int32_t kReconnectBannerTop = 80;
    // A loading picture is centred across the screen and its top edge sits at half its list's height.
    static int32_t LoadingPictureLeft(int32_t screenWidth, int32_t pictureWidth);
    static int32_t LoadingPictureTop(int32_t listHeight);
};
