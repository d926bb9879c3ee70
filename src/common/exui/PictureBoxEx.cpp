#include "common/exui/PictureBoxEx.h"

#include "common/exui/ExuiLayout.h"

#include <QFile>
#include <QLabel>
#include <QPixmap>

PictureBoxEx::PictureBoxEx()
    : ExuiControl(ControlType::PictureBoxEx, 1)
{}

QWidget* PictureBoxEx::createWidget(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setScaledContents(true);
    return label;
}

void PictureBoxEx::ApplyLayout(const ExuiLayoutEntry& entry)
{
    ExuiControl::ApplyLayout(entry);
    const Text path = entry.Option("image");
    if (!path.IsEmpty()) {
        QFile file(toQString(path));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            setImage(
                ByteBuffer(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())));
        }
    }
}

void PictureBoxEx::setImage(const ByteBuffer& bytes)
{
    m_image = bytes;
    auto* label = static_cast<QLabel*>(Widget());
    QPixmap pixmap;
    if (!bytes.IsEmpty()) {
        pixmap.loadFromData(bytes.Data(), static_cast<uint>(bytes.Size()));
    }
    label->setPixmap(pixmap);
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
