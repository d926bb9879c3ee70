#include "outpatient/RecordImagesPart.h"

#include "common/Number.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ElementHost.h"
#include "common/exui/MessageBox.h"
#include "common/exui/QrCode.h"
#include "common/exui/TabPanelEx.h"
#include "common/exui/ToolBarEx.h"
#include "common/platform/SpilledBytes.h"
#include "core/AppGlobals.h"
#include "core/Requests.h"
#include "core/ServerReply.h"
#include "core/replies/RecordHistory.h"
#include "outpatient/ConsultationState.h"
#include "outpatient/RecordImageFile.h"
#include "shell/api/PageHost.h"
#include "shell/api/PageTemplates.h"
#include "shell/api/ReplyTable.h"

#include <algorithm>

namespace {

constexpr int32_t kImagesPage = 3;
constexpr int32_t kPictureElement = 1;
constexpr int32_t kDeleteElement = 3;
constexpr int32_t kSaveElement = 4;
// The square the layout gives the upload code in its window.
constexpr int32_t kUploadCodeLeft = 80;
constexpr int32_t kUploadCodeTop = 40;
constexpr int32_t kUploadCodeSquare = 180;
// The system's caption colour 0 is black; as ARGB it needs its alpha, or the caption is not drawn.
constexpr uint32_t kCaption = 0xFF000000;

} // namespace

RecordImagesPart::RecordImagesPart(PageHost& host,
                                   int32_t pageIndex,
                                   ConsultationState& consultation,
                                   AdvancedGridEx& grid,
                                   GroupBoxEx& uploadWindow,
                                   PictureBoxEx& uploadCodePicture,
                                   ToolBarEx& subNavBar,
                                   TabPanelEx& subPages)
    : m_host(host)
    , m_pageIndex(pageIndex)
    , m_consultation(consultation)
    , m_grid(grid)
    , m_uploadWindow(uploadWindow)
    , m_uploadCodePicture(uploadCodePicture)
    , m_subNavBar(subNavBar)
    , m_subPages(subPages)
{
    m_deleting.OnResultUnknown([this] { showImageList(); });
    m_uploadLinkLoad.OnNoAnswer([this] { uploadLinkNotRead(); });
}

void RecordImagesPart::RegisterActions(ControlActionTable& actions)
{
    using K = ControlEventKind;
    using P = RecordImagesPart;
    actions.Add(K::GridElementClicked, m_grid, this, &P::onImageClicked);
    actions.Add(K::GridItemDoubleClicked, m_grid, this, &P::onImageDoubleClicked);
    actions.Add(K::ButtonClicked, imageDeleteConfirmButton, this, &P::onDeleteConfirmed);
    actions.Add(K::ButtonClicked, imageDeleteCancelButton, [this](const ControlEventArgs&) {
        imageDeleteBox.SetVisual(false);
        return 0;
    });
    actions.Add(K::PictureBoxClicked, imageViewerClose, this, &P::onViewerClosed);
}

void RecordImagesPart::RegisterReplies(ReplyTable& replies)
{
    replies.Add("outpatient_1017", this, &RecordImagesPart::OnReply_outpatient_1017);
    replies.Add("outpatient_1018", this, &RecordImagesPart::OnReply_outpatient_1018);
    replies.Add("outpatient_1019", this, &RecordImagesPart::OnReply_outpatient_1019);
}

void RecordImagesPart::AskUploadCode()
{
    m_uploadWindow.SetRect((m_host.ScreenWidth() - 340) / 2, (m_host.ScreenHeight() - 300) / 2 - 80, 340, 300);
    m_uploadWindow.SetVisual(true);
    m_uploadCodePicture.SetAttribute(PictureBoxEx::kImage, ByteBuffer());
    uploadCodeLabel.SetVisual(true);
    const Text record = m_consultation.currentRecordNumber;
    m_uploadLinkLoad.Ask(record, [&] { Request_outpatient_1017(record); });
}

// The window would wait on its loading text for good: it closes, and the next press of 上传资料 asks again.
void RecordImagesPart::uploadLinkNotRead()
{
    m_uploadWindow.SetVisual(false);
    m_host.ShowNotice(Text("没有取到上传资料的二维码，请再点一次上传资料。"), 2);
}

void RecordImagesPart::OnReply_outpatient_1017(const ServerReply& reply)
{
    // Only the link of the record open now, as the answer to its own request: a phone scanning another's would put
    // its pictures in that record.
    if (!m_uploadLinkLoad.Answers(reply) || !reply.Answers(m_consultation.currentRecordNumber)) {
        return;
    }
    m_uploadLinkLoad.Done();
    const std::optional<Text> link = ParseUploadLink(reply);
    if (!link) {
        uploadLinkNotRead();
        return;
    }
    const ByteBuffer code = QrCode::ToBitmap(*link);
    m_uploadCodePicture.SetAttribute(PictureBoxEx::kImage, code);
    // Shown at its own size in the middle of its square: stretched to the square its modules come out uneven.
    const int32_t side = QrCode::BitmapSide(code);
    if (side > 0 && side <= kUploadCodeSquare) {
        const int32_t margin = (kUploadCodeSquare - side) / 2;
        m_uploadCodePicture.SetRect(kUploadCodeLeft + margin, kUploadCodeTop + margin, side, side);
    }
    uploadCodeLabel.SetVisual(false);
}

bool RecordImagesPart::forOpenRecord(const Text& recordNumber) const
{
    const Text& open = m_consultation.currentRecordNumber;
    return !open.IsEmpty() && (recordNumber.IsEmpty() || recordNumber == open);
}

void RecordImagesPart::OnReply_outpatient_1018(const ServerReply& reply)
{
    const std::optional<RecordImageList> images = ParseRecordImages(reply);
    // The server sends it on its own: a list of a record no longer open must not replace the open record's.
    if (!images || !forOpenRecord(images->recordNumber)) {
        return;
    }
    m_uploadWindow.SetVisual(false);
    PageTemplates::SelectBarItem(m_subNavBar, kImagesPage, PageTemplates::BarMarking::Selection);
    m_subPages.SetAttribute(TabPanelEx::kCurrentPage, kImagesPage);
    m_consultation.recordImageUrls = images->urls;
    FillRecordImageGrid();
}

// The images left of the record the deletion named, listed while that record is open. A late reply changes only the
// list: a delete box opened since stays as it is, for the image it shows.
void RecordImagesPart::OnReply_outpatient_1019(const ServerReply& reply)
{
    const bool onTime = m_deleting.End(reply);
    const std::optional<RecordImageList> images = ParseRecordImages(reply);
    if (!images || !reply.Answers(m_consultation.currentRecordNumber) || !forOpenRecord(images->recordNumber)) {
        return;
    }
    if (onTime) {
        imageDeleteBox.SetVisual(false);
    }
    m_consultation.recordImageUrls = images->urls;
    FillRecordImageGrid();
}

void RecordImagesPart::FillRecordImageGrid()
{
    const TextArray urls = m_consultation.recordImageUrls;
    const ByteBuffer deleteIcon = m_host.ListPicture(502);
    m_grid.LockUpdate();
    m_grid.DeleteItem(-1, 0);
    m_pictures.assign(urls.size(), std::nullopt);
    for (size_t i = 0; i < urls.size(); ++i) {
        const int32_t height = Number::ToInteger(1.3 * m_grid.GetWidth());
        const int32_t row = m_grid.InsertItem(-1, 1, 0, height);
        ControlSetElementData_Button(m_grid, kCellElement, row, 0, 0, ElementProperty::kAll, 0, 0, Text(), 0);
        ControlSetElementData_Button(m_grid, kCellElement, row, 0, 2, ElementProperty::kAll, 0, 0, Text(), 0);
        ControlSetElementData_Imsge(m_grid, kCellElement, row, 0, kDeleteElement, ElementProperty::kAll, deleteIcon);
        ControlSetElementData_Button(
            m_grid, kCellElement, row, 0, kSaveElement, ElementProperty::kAll, 0, 0, Text("下载影像"), kCaption);
    }
    m_grid.UnlockUpdate();
    // The pictures come in later, each into its row; the list never waits for a link.
    m_fetches.Start(urls, [this](size_t index, std::optional<RecordImageFetches::Picture> picture) {
        onPicture(index, std::move(picture));
    });
}

void RecordImagesPart::onPicture(size_t index, std::optional<RecordImageFetches::Picture> picture)
{
    if (index >= m_pictures.size() || !picture) {
        return;
    }
    ControlSetElementData_Picture(
        m_grid, kCellElement, static_cast<int32_t>(index), 0, kPictureElement, picture->image);
    m_pictures[index] = std::move(picture);
}

const RecordImageFetches::Picture* RecordImagesPart::PictureOf(int32_t row) const
{
    if (row < 0 || static_cast<size_t>(row) >= m_pictures.size() || !m_pictures[static_cast<size_t>(row)]) {
        return nullptr;
    }
    return &*m_pictures[static_cast<size_t>(row)];
}

void RecordImagesPart::ResetImages()
{
    m_uploadLinkLoad.Done();
    m_deleteUrl = Text();
    m_fetches.Cancel();
    m_pictures.clear();
    imageDeleteBox.SetVisual(false);
    imageDeletePreview.SetPicture(nullptr);
    imageViewer.SetVisual(false);
    imageViewer.SetPicture(nullptr);
    imageViewerClose.SetVisual(false);
}

int32_t RecordImagesPart::onImageClicked(const ControlEventArgs& args)
{
    if (args.values[0] != AdvancedGridEx::kElementClickCode) {
        return 0;
    }
    imageRow = args.values[1];
    imageColumn = args.values[2];
    imageElement = args.values[3];
    // A row the link list does not hold (a list being rebuilt) does nothing.
    if (imageRow < 0 || static_cast<size_t>(imageRow) >= m_consultation.recordImageUrls.size()) {
        return 0;
    }
    if (imageElement == kDeleteElement) {
        m_deleteUrl = m_consultation.recordImageUrls.Get(static_cast<size_t>(imageRow));
        imageDeleteBox.SetRect((m_host.ScreenWidth() - 270) / 2, (m_host.ScreenHeight() - 300) / 2, 270, 300);
        imageDeleteBox.SetVisual(true);
        const RecordImageFetches::Picture* picture = PictureOf(imageRow);
        imageDeletePreview.SetPicture(picture ? picture->image : nullptr);
    } else if (imageElement == kSaveElement) {
        saveImage(imageRow);
    }
    return 0;
}

// The enlarged view: a double click on an image card.
int32_t RecordImagesPart::onImageDoubleClicked(const ControlEventArgs& args)
{
    const int32_t row = args.values[0];
    if (row >= 0 && static_cast<size_t>(row) < m_consultation.recordImageUrls.size()) {
        imageRow = row;
        showEnlarged(row);
    }
    return 0;
}

void RecordImagesPart::showEnlarged(int32_t row)
{
    const RecordImageFetches::Picture* picture = PictureOf(row);
    if (picture == nullptr) {
        return;
    }
    const int32_t width = m_host.ScreenWidth();
    const int32_t height = m_host.ScreenHeight() - taskbarThickness - 30;
    imageViewer.SetRect(0, 0, width, height);
    // The list keeps the picture at the size of its card: the view shows that at once and the picture decoded
    // again at the view's size as soon as it is.
    imageViewer.SetPicture(picture->image);
    imageViewer.SetVisual(true);
    imageViewerClose.SetRect(m_host.ScreenWidth() - 45, 10, 35, 35);
    imageViewerClose.SetVisual(true);
    m_fetches.DecodeAt(picture->file, width, height, [this, file = picture->file](std::shared_ptr<const QImage> image) {
        const RecordImageFetches::Picture* shown = PictureOf(imageRow);
        if (image && imageViewer.GetVisual() && shown != nullptr && shown->file == file) {
            imageViewer.SetPicture(image);
        }
    });
}

int32_t RecordImagesPart::onViewerClosed(const ControlEventArgs& /*args*/)
{
    imageViewer.SetVisual(false);
    imageViewerClose.SetVisual(false);
    // The enlarged picture is the size of the screen: it is not kept.
    imageViewer.SetPicture(nullptr);
    return 0;
}

void RecordImagesPart::saveImage(int32_t row)
{
    const RecordImageFetches::Picture* picture = PictureOf(row);
    if (picture == nullptr) {
        MessageBox::Show(Text("下载提示"), Text("该影像尚未加载完成或无法加载，请稍后再试。"), Text("确认"));
        return;
    }
    const Text url = m_consultation.recordImageUrls.Get(static_cast<size_t>(row));
    const std::optional<ByteBuffer> bytes = picture->file ? picture->file->ReadAll() : std::nullopt;
    // Success is shown only for a file that was really written.
    if (!bytes || !RecordImageFile::Save(url, *bytes)) {
        MessageBox::Show(
            Text("下载提示"),
            Text("下载失败！影像未能保存到程序所在文件中（“data/image”文件夹中），请检查磁盘空间和写入权限后重试。"),
            Text("确认"));
        return;
    }
    MessageBox::Show(
        Text("下载提示"), Text("下载成功！数据存放在程序所在文件中（“data/image”文件夹中）"), Text("确认"));
}

int32_t RecordImagesPart::onDeleteConfirmed(const ControlEventArgs& /*args*/)
{
    if (m_deleting.Busy()) {
        return 0;
    }
    if (m_deleteUrl.IsEmpty()) {
        return 0;
    }
    // The box stays open until the reply has rebuilt the list.
    if (!m_deleting.Begin("outpatient_1019", m_consultation.currentRecordNumber + Text(" ") + m_deleteUrl)) {
        return 0;
    }
    Request_outpatient_1019(m_consultation.currentRecordNumber, m_deleteUrl);
    m_deletedRecord = m_consultation.currentRecordNumber;
    m_deletedUrl = m_deleteUrl;
    return 0;
}

// Refreshed where it stands: a person who has gone to another page or sub-page meanwhile stays there.
void RecordImagesPart::showImageList()
{
    imageDeleteBox.SetVisual(false);
    FillRecordImageGrid();
    // The record is what the clinic gives the images with; asked only over a connection that can carry it, or its
    // reply would be awaited for ever. After a dropped connection the guard asks again once it is back. A record still
    // on its way to the form brings its images itself: asked again now, it would take the place of that look-up.
    const Text& open = m_consultation.currentRecordNumber;
    if (!open.IsEmpty() && m_consultation.loadedRecordNumber == open && m_host.ServerConnected()) {
        m_imagesAskedFor = m_consultation.currentRecordNumber;
        Request_outpatient_1008(m_imagesAskedFor);
    }
}

bool RecordImagesPart::TakeAskedImages(const Text& images)
{
    const bool asked = !m_imagesAskedFor.IsEmpty() && m_imagesAskedFor == m_consultation.currentRecordNumber
                       && m_consultation.loadedRecordNumber == m_consultation.currentRecordNumber;
    m_imagesAskedFor = Text();
    if (!asked) {
        return false;
    }
    m_consultation.recordImageUrls = RecordImageLinks(images);
    FillRecordImageGrid();
    // Asked for after a deletion's result was told unknown: the image listed or not tells what became of it.
    if (m_deleting.InDoubt() && m_deletedRecord == m_consultation.currentRecordNumber && !m_deletedUrl.IsEmpty()) {
        const TextArray& urls = m_consultation.recordImageUrls;
        m_deleting.Found(std::find(urls.begin(), urls.end(), m_deletedUrl) == urls.end());
    }
    return true;
}
