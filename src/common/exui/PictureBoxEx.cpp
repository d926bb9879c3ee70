/*
 * Shows one picture, given either as encoded bytes (from the layout's image file or the image
 * attribute) or as an image already decoded. Both ways end in an inner canvas widget, which fits
 * the picture to its size when painting and caches the scaled copy. Each way clears what the other
 * left behind, so m_image and m_hasDecoded together tell what is shown.
 */
#include "common/exui/PictureBoxEx.h"

#include "common/exui/ExuiLayout.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QWidget>

// Draws the picture fitted into the box, centred, keeping its proportions, at the screen's pixel ratio:
// artwork comes at twice its box's size, so it is scaled down smoothly and stays sharp at 1x and 2x.
class PictureBoxEx::Canvas : public QWidget
{
public:
    using QWidget::QWidget;

    void setImage(const QImage& image)
    {
        m_image = image;
        // Dropping the cache is needed because paintEvent compares sizes only; a new picture of
        // the same size would otherwise keep showing the old one.
        m_scaled = QImage();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_image.isNull() || width() <= 0 || height() <= 0) {
            return;
        }
        const qreal ratio = devicePixelRatioF();
        const QSize device = (QSizeF(size()) * ratio).toSize();
        // Worked out in device pixels: a 400x200 image in a 100x100 box at ratio 2 has 200x200 to
        // fill and becomes 200x100. That is shown as 100x50 and drawn at (0, 25).
        const QSize fitted = m_image.size().scaled(device, Qt::KeepAspectRatio);
        if (m_scaled.isNull() || m_scaled.size() != fitted) {
            // Blown up (a QR code of one pixel per module) its pixels stay square blocks with sharp edges.
            const bool enlarged = fitted.width() > m_image.width();
            m_scaled = fitted == m_image.size()
                           ? m_image
                           : m_image.scaled(fitted,
                                            Qt::IgnoreAspectRatio,
                                            enlarged ? Qt::FastTransformation : Qt::SmoothTransformation);
            // Makes drawImage treat the copy as device pixels; without it a picture at ratio 2
            // would be drawn twice too large.
            m_scaled.setDevicePixelRatio(ratio);
        }
        const QSizeF shown = QSizeF(fitted) / ratio;
        const QPointF at((width() - shown.width()) / 2, (height() - shown.height()) / 2);
        QPainter painter(this);
        painter.drawImage(at, m_scaled);
    }

private:
    QImage m_image;
    QImage m_scaled;
};

PictureBoxEx::PictureBoxEx()
    : ExuiControl(ControlType::PictureBoxEx, 1)
{}

QWidget* PictureBoxEx::createWidget(QWidget* parent)
{
    return new Canvas(parent);
}

void PictureBoxEx::ApplyLayout(const ExuiLayoutEntry& entry)
{
    ExuiControl::ApplyLayout(entry);
    const Text path = entry.Option("image");
    if (!path.IsEmpty()) {
        QFile file(toQString(path));
        // A file that cannot be opened leaves the present picture as it is.
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            setImage(
                ByteBuffer(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())));
        }
    }
}

void PictureBoxEx::setImage(const ByteBuffer& bytes)
{
    // The encoded bytes are kept beside the decoded image because GetAttribute hands them back.
    m_image = bytes;
    m_hasDecoded = false;
    QImage image;
    if (!bytes.IsEmpty()) {
        // Bytes that do not decode leave the image null and the canvas blank, while HasPicture
        // still reports true since it looks at the bytes.
        image.loadFromData(bytes.Data(), static_cast<int>(bytes.Size()));
    }
    // The widget must exist by now; SetAttribute checks for it before coming here.
    static_cast<Canvas*>(Widget())->setImage(image);
}

bool PictureBoxEx::HasPicture() const
{
    return !m_image.IsEmpty() || m_hasDecoded;
}

void PictureBoxEx::SetPicture(const std::shared_ptr<const QImage>& picture)
{
    if (deferToUi([=, this] { SetPicture(picture); })) {
        return;
    }
    if (!Widget()) {
        return;
    }
    // No encoded bytes belong to a decoded picture, so the image attribute reads back an empty
    // buffer after this.
    m_image = ByteBuffer();
    // A null pointer and a null image both clear the box.
    m_hasDecoded = picture && !picture->isNull();
    static_cast<Canvas*>(Widget())->setImage(m_hasDecoded ? *picture : QImage());
}

void PictureBoxEx::SetAttribute(int32_t attribute, const ExuiValue& value)
{
    if (deferToUi([=, this] { SetAttribute(attribute, value); })) {
        return;
    }
    if (!Widget()) {
        return;
    }
    if (attribute == kImage) {
        setImage(value.IsNone() ? ByteBuffer() : value.ToBin());
    } else {
        ExuiControl::SetAttribute(attribute, value);
    }
}

ExuiValue PictureBoxEx::GetAttribute(int32_t attribute) const
{
    if (!Widget()) {
        return ExuiValue();
    }
    return attribute == kImage ? ExuiValue(m_image) : ExuiControl::GetAttribute(attribute);
}

void SetAttribute_PictureBoxEx(PictureBoxEx& picture, int32_t attribute, const ExuiValue& value)
{
    picture.SetAttribute(attribute, value);
}

ExuiValue GetAttribute_PictureBoxEx(const PictureBoxEx& picture, int32_t attribute)
{
    return picture.GetAttribute(attribute);
}
