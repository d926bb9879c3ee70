#pragma once

#include "common/exui/ExuiControl.h"

#include <memory>

class QImage;

// A picture, fitted into the box and centred. Attribute 8: the image as the bytes of its file (PNG, JPEG,
// BMP ...); empty: no picture. Layout option "image": a resource path (":/images/…") loaded at start.
class PictureBoxEx : public ExuiControl
{
public:
    PictureBoxEx();
    void SetAttribute(int32_t attribute, const ExuiValue& value) override;
    ExuiValue GetAttribute(int32_t attribute) const override;
    void ApplyLayout(const ExuiLayoutEntry& entry) override;

    bool HasPicture() const;
    // A picture decoded already (off the UI thread), shown as it is; attribute 8 then reads empty.
    void SetPicture(const std::shared_ptr<const QImage>& picture);

    static constexpr int32_t kImage = 8;

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    class Canvas;
    void setImage(const ByteBuffer& bytes);
    ByteBuffer m_image;
    bool m_hasDecoded = false;
};

void SetAttribute_PictureBoxEx(PictureBoxEx& picture, int32_t attribute, const ExuiValue& value);
ExuiValue GetAttribute_PictureBoxEx(const PictureBoxEx& picture, int32_t attribute);
