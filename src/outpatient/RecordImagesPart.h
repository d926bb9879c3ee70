#pragma once

#include "common/TextArray.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PictureBoxEx.h"
#include "outpatient/RecordImageFetches.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/Page.h"
#include "shell/api/PageHost.h"
#include "shell/api/PressGuard.h"
#include "shell/api/RecordLookUp.h"

#include <cstdint>
#include <optional>
#include <vector>

class AdvancedGridEx;
class ReplyTable;
class ServerReply;
class TabPanelEx;
class ToolBarEx;
struct ConsultationState;

// The open record's images: the upload code of the upload window, the image list of the right column (one card
// per image, its picture fetched from its link off the UI thread), saving a picture to data/image, deleting an
// image after confirmation and the enlarged view.
class RecordImagesPart : public ControlSet
{
public:
    // `pageIndex`: the page the part lies on, brought to the front when a deletion's result is unknown.
    RecordImagesPart(PageHost& host,
                     int32_t pageIndex,
                     ConsultationState& consultation,
                     AdvancedGridEx& grid,
                     GroupBoxEx& uploadWindow,
                     PictureBoxEx& uploadCodePicture,
                     ToolBarEx& subNavBar,
                     TabPanelEx& subPages);

    void RegisterActions(ControlActionTable& actions);
    void RegisterReplies(ReplyTable& replies);

    // The upload link of the open record, shown as a QR code.
    void OnReply_outpatient_1017(const ServerReply& reply);
    // Sent by the server after an upload: the record's images, shown on the images page.
    void OnReply_outpatient_1018(const ServerReply& reply);
    // The images left after a deletion.
    void OnReply_outpatient_1019(const ServerReply& reply);
    // The image list rebuilt from the open record's links; the pictures follow as they are fetched.
    void FillRecordImageGrid();
    // No record open: fetches dropped, the pictures forgotten and the delete box and enlarged view closed.
    void ResetImages();
    // Opens the upload window on the loading text (never on the code of a record opened before) and asks for the open
    // record's upload link; one that does not come is told, and the window closes for the next press to ask again.
    void AskUploadCode();
    // A record of the open visit asked for again for its images alone, after a deletion whose result is unknown:
    // true when this is that record, whose images are now listed (nothing else of it is for the form).
    bool TakeAskedImages(const Text& images);

    // The picture fetched for row `row`; null while it is being fetched or when it could not be had.
    const RecordImageFetches::Picture* PictureOf(int32_t row) const;
    RecordImageFetches& Fetches() { return m_fetches; }

    // The image row, column and element last clicked.
    int32_t imageRow = -1;
    int32_t imageColumn = -1;
    int32_t imageElement = -1;

    Bound<LabelEx> uploadCodeLabel{this, "标签EX_门诊_获取上传图片二维码"};
    Bound<GroupBoxEx> imageDeleteBox{this, "信息框_门诊_删除图片"};
    Bound<PictureBoxEx> imageDeletePreview{this, "图片框Ex_门诊_删除图片预览"};
    Bound<ButtonEx> imageDeleteConfirmButton{this, "按钮EX_门诊_提示框_确认删除图片"};
    Bound<ButtonEx> imageDeleteCancelButton{this, "按钮EX_门诊_提示框_取消删除图片"};
    Bound<PictureBoxEx> imageViewer{this, "图片框Ex_门诊_展示大图"};
    Bound<PictureBoxEx> imageViewerClose{this, "图片框EX_门诊_关闭_展示大图"};

private:
    int32_t onImageClicked(const ControlEventArgs& args);
    int32_t onImageDoubleClicked(const ControlEventArgs& args);
    int32_t onDeleteConfirmed(const ControlEventArgs& args);
    int32_t onViewerClosed(const ControlEventArgs& args);
    void onPicture(size_t index, std::optional<RecordImageFetches::Picture> picture);
    void saveImage(int32_t row);
    void showEnlarged(int32_t row);
    // Whether an image list the server sent belongs to the open record.
    bool forOpenRecord(const Text& recordNumber) const;
    // The images page in view with the list as the desk has it, and the clinic asked for the record's images.
    void showImageList();
    void uploadLinkNotRead();

    PageHost& m_host;
    int32_t m_pageIndex;
    ConsultationState& m_consultation;
    AdvancedGridEx& m_grid;
    GroupBoxEx& m_uploadWindow;
    PictureBoxEx& m_uploadCodePicture;
    ToolBarEx& m_subNavBar;
    TabPanelEx& m_subPages;
    // Row r's picture once fetched, for the list shown now.
    std::vector<std::optional<RecordImageFetches::Picture>> m_pictures;
    RecordImageFetches m_fetches;
    // A deletion, once per press.
    PressGuard m_deleting{m_host, {&imageDeleteConfirmButton}};
    // The record whose images were asked for again, until its record comes.
    Text m_imagesAskedFor;
    // The image the delete box was opened for: the one it deletes, wherever a list rebuilt meanwhile lists it.
    Text m_deleteUrl;
    // The record and the image of the deletion sent last: once its result is told unknown, the record's images asked
    // again show whether the clinic deleted it.
    Text m_deletedRecord;
    Text m_deletedUrl;
    RecordLookUp m_uploadLinkLoad{m_host, "outpatient_1017"};
};
