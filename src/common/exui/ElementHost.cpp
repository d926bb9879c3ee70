/*
 * Carries element calls from a flat function interface to a list and converts between their
 * records and what a cell stores. The ControlSet functions fill an ElementLook for a column's
 * element or an ElementContent for one cell's element, and hand it to the ElementHost. The apply
 * functions turn such records into the ElementStyle and ElementData that painting uses, and
 * readContent goes back from data to text. Content passes two gates: a has flag says that a part
 * was supplied, and the properties mask says that it is to be written.
 */
#include "common/exui/ElementHost.h"

#include "common/exui/ExuiFont.h"
#include "common/exui/GridElement.h"

#include <memory>
#include <vector>

namespace {

QImage decodeImage(const ByteBuffer& bytes)
{
    // Empty input, like bytes that Qt cannot decode, ends as a null QImage, which callers test
    // with isNull.
    if (bytes.IsEmpty()) {
        return {};
    }
    return QImage::fromData(bytes.Data(), static_cast<int>(bytes.Size()));
}

// The pictures decoded last, by their bytes: a list writes the same picture (an arrow, a mark) into thousands of
// cells, and each cell shares the one decoded copy instead of holding its own. Weak, so that a picture no cell
// shows any more is freed; the kit's element calls run on the UI thread only.
std::shared_ptr<const QImage> sharedPicture(const ByteBuffer& bytes)
{
    struct Decoded
    {
        ByteBuffer bytes;
        std::weak_ptr<const QImage> picture;
    };
    static constexpr size_t kKept = 16;
    static std::vector<Decoded> decoded;
    for (Decoded& entry : decoded) {
        // Sizes are compared first, so the full byte comparison runs only for pictures of equal
        // length.
        if (entry.bytes.Size() == bytes.Size() && entry.bytes == bytes) {
            // The entry may outlive its picture. If the last cell showing it has let go, lock()
            // returns null and the picture is decoded again below.
            if (std::shared_ptr<const QImage> picture = entry.picture.lock()) {
                return picture;
            }
        }
    }
    QImage image = decodeImage(bytes);
    // A failed decode is not remembered: the caller gets null, and the same bytes are tried afresh
    // next time.
    if (image.isNull()) {
        return nullptr;
    }
    auto picture = std::make_shared<const QImage>(std::move(image));
    // Dead entries go first, along with an expired one for these same bytes, so a picture has at
    // most one entry and the limit is spent on live ones.
    std::erase_if(decoded, [&bytes](const Decoded& entry) { return entry.picture.expired() || entry.bytes == bytes; });
    // With 16 live entries, the one added longest ago makes room; being found again does not move
    // an entry back. Dropping it frees no picture in use: cells keep their own shared pointers,
    // and only later writes of those bytes decode a new copy.
    if (decoded.size() >= kKept) {
        decoded.erase(decoded.begin());
    }
    decoded.push_back({bytes, picture});
    return picture;
}

QString toQString(const Text& text)
{
    // The length is passed explicitly, so a zero unit inside the text does not end it early.
    return QString::fromUtf16(text.Units().data(), static_cast<qsizetype>(text.Length()));
}

Text fromQString(const QString& text)
{
    // QString::utf16() points to unsigned short, hence the cast. The string is built and copied at
    // once, while the pointer into the QString is still valid.
    return Text(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

} // namespace

ElementHost::~ElementHost() = default;

void ElementHost::applyLook(ElementStyle& style, const ElementLook& look)
{
    // Each of these fields is overwritten, so a second look replaces the first instead of merging
    // with it: a call that leaves out the font or skin removes the earlier one.
    style.kind = look.kind;
    // Negative sizes become 0, so a width of -5 gives an empty rectangle rather than an inverted
    // one.
    style.rect = QRect(look.left, look.top, std::max(0, look.width), std::max(0, look.height));
    // The flag tells an element without a font of its own from one whose descriptor was given;
    // style.font is then just a default QFont.
    style.hasFont = !look.font.IsEmpty();
    style.font = style.hasFont ? ExuiFont::FromDescriptor(look.font) : QFont();
    style.align = look.align;
    style.style = look.style;
    // The skin is decoded afresh here, without sharedPicture, since a look belongs to a column's
    // element and not to every cell.
    style.skin = decodeImage(look.skin);
}

void ElementHost::applyContent(ElementData& data, int32_t properties, const ElementContent& content)
{
    // kAll is recognised by equality before the value is treated as a mask of parts. With kText
    // alone, content holding both text and colour changes the text and leaves the stored colour as
    // it was.
    const auto wanted = [properties](int32_t part) {
        return properties == ElementProperty::kAll || (properties & part) != 0;
    };
    if (content.hasText && wanted(ElementProperty::kText)) {
        data.text = toQString(content.text);
    }
    if (content.hasColour && wanted(ElementProperty::kColour)) {
        data.colour = content.colour;
    }
    if (content.hasImage && wanted(ElementProperty::kImage) && content.picture) {
        // A ready picture takes precedence over bytes. A null QImage inside the pointer means
        // "show none" and is stored as a null pointer, so cells have one form of no picture.
        data.image = content.picture->isNull() ? nullptr : content.picture;
    } else if (content.hasImage && wanted(ElementProperty::kImage)) {
        // Empty or undecodable bytes give null here, which clears the picture the cell had.
        data.image = sharedPicture(content.image);
    }
    if (content.hasState && wanted(ElementProperty::kState)) {
        data.state = static_cast<int16_t>(content.state != 0 ? 1 : 0);
    }
    // Set even when the mask let no part through: the mark records that the element was addressed,
    // not that a value changed.
    data.written = true;
}

Text ElementHost::readContent(const ElementData* data, int32_t property)
{
    // An element with no data reads as empty text, whichever property is asked for, and not as a
    // state of "0".
    if (!data) {
        return {};
    }
    // The property is compared as one value, unlike the mask used for writing. A combination of
    // parts, or the image property, falls to the default and returns the text.
    switch (property) {
    case ElementProperty::kState:
        return Text::FromInt(data->state);
    case ElementProperty::kColour:
        // The colour comes back as a decimal number: 0xFF reads as "255".
        return Text::FromUtf8(std::to_string(data->colour));
    default:
        return fromQString(data->text);
    }
}

namespace {

// Where an element sits in its cell: what every kind's look starts from.
ElementLook placedLook(ElementKind kind, int32_t left, int32_t top, int32_t width, int32_t height)
{
    ElementLook look;
    look.kind = kind;
    look.left = left;
    look.top = top;
    look.width = width;
    look.height = height;
    return look;
}

ElementContent textContent(const Text& text, uint32_t colour)
{
    // Text and colour are both marked as supplied; the caller's properties mask decides later
    // which of them reaches the cell.
    ElementContent content;
    content.hasText = true;
    content.text = text;
    content.hasColour = true;
    content.colour = colour;
    return content;
}

void setTextContent(ElementHost& list,
                    int32_t row,
                    int32_t column,
                    int32_t element,
                    int32_t properties,
                    const Text& text,
                    uint32_t colour)
{
    list.SetElementContent(row, column, element, properties, textContent(text, colour));
}

} // namespace

int32_t ControlInsertElement(ElementHost& list, int32_t column, int32_t position, int32_t count)
{
    return list.InsertElements(column, position, count);
}

void ControlSetElementAttribute_Text(ElementHost& list,
                                     int32_t column,
                                     int32_t element,
                                     int32_t left,
                                     int32_t top,
                                     int32_t width,
                                     int32_t height,
                                     const ByteBuffer& font,
                                     int32_t align,
                                     int32_t style)
{
    // Fields that a kind has no parameter for, here the skin, keep the defaults of ElementLook.
    ElementLook look = placedLook(ElementKind::Text, left, top, width, height);
    look.font = font;
    look.align = align;
    look.style = style;
    list.SetElementLook(column, element, look);
}

void ControlSetElementAttribute_Button(ElementHost& list,
                                       int32_t column,
                                       int32_t element,
                                       int32_t left,
                                       int32_t top,
                                       int32_t width,
                                       int32_t height,
                                       const ByteBuffer& skin,
                                       const ByteBuffer& font,
                                       int32_t align)
{
    // A button takes a skin but no style value. The skin is still encoded bytes at this point;
    // applyLook decodes it.
    ElementLook look = placedLook(ElementKind::Button, left, top, width, height);
    look.skin = skin;
    look.font = font;
    look.align = align;
    list.SetElementLook(column, element, look);
}

void ControlSetElementAttribute_Imsge(
    ElementHost& list, int32_t column, int32_t element, int32_t left, int32_t top, int32_t width, int32_t height)
{
    list.SetElementLook(column, element, placedLook(ElementKind::Image, left, top, width, height));
}

void ControlSetElementAttribute_Select(ElementHost& list,
                                       int32_t column,
                                       int32_t element,
                                       int32_t left,
                                       int32_t top,
                                       int32_t width,
                                       int32_t height,
                                       const ByteBuffer& font,
                                       int32_t align)
{
    ElementLook look = placedLook(ElementKind::Select, left, top, width, height);
    look.font = font;
    look.align = align;
    list.SetElementLook(column, element, look);
}

void ControlSetElementData_Text(ElementHost& list,
                                int32_t /*kind*/,
                                int32_t row,
                                int32_t column,
                                int32_t element,
                                int32_t properties,
                                int32_t /*value1*/,
                                int32_t /*value2*/,
                                const Text& text,
                                uint32_t colour)
{
    // The unnamed parameters have no effect: an element's kind comes from its column's look, and
    // properties alone selects what is written.
    setTextContent(list, row, column, element, properties, text, colour);
}

void ControlSetElementData_EditText(ElementHost& list,
                                    int32_t /*kind*/,
                                    int32_t row,
                                    int32_t column,
                                    int32_t element,
                                    int32_t properties,
                                    int32_t /*value1*/,
                                    int32_t /*value2*/,
                                    const Text& text,
                                    uint32_t colour)
{
    // Stored exactly as plain text is, so nothing in the cell's data tells the two calls apart.
    setTextContent(list, row, column, element, properties, text, colour);
}

void ControlSetElementData_Button(ElementHost& list,
                                  int32_t /*kind*/,
                                  int32_t row,
                                  int32_t column,
                                  int32_t element,
                                  int32_t properties,
                                  int32_t /*value1*/,
                                  int32_t /*value2*/,
                                  const Text& caption,
                                  uint32_t colour)
{
    setTextContent(list, row, column, element, properties, caption, colour);
}

void ControlSetElementData_Imsge(ElementHost& list,
                                 int32_t /*kind*/,
                                 int32_t row,
                                 int32_t column,
                                 int32_t element,
                                 int32_t properties,
                                 const ByteBuffer& image)
{
    ElementContent content;
    // Set even for an empty buffer, so that writing no bytes clears the picture instead of leaving
    // the old one. The properties must still include the image part.
    content.hasImage = true;
    content.image = image;
    list.SetElementContent(row, column, element, properties, content);
}

void ControlSetElementData_Picture(ElementHost& list,
                                   int32_t /*kind*/,
                                   int32_t row,
                                   int32_t column,
                                   int32_t element,
                                   std::shared_ptr<const QImage> picture)
{
    ElementContent content;
    content.hasImage = true;
    // A null pointer in the content would mean "use the bytes", so a caller's null is replaced by
    // an empty QImage, which applyContent reads as a request to clear. A picture given here skips
    // decoding, and the cell shares the caller's copy.
    content.picture = picture ? std::move(picture) : std::make_shared<const QImage>();
    list.SetElementContent(row, column, element, ElementProperty::kImage, content);
}

void ControlSetElementData_Select(ElementHost& list,
                                  int32_t /*kind*/,
                                  int32_t row,
                                  int32_t column,
                                  int32_t element,
                                  int32_t properties,
                                  int32_t state,
                                  const Text& caption,
                                  uint32_t colour)
{
    // Caption, colour and state travel together, so ticking an element without touching its
    // caption takes a properties value holding the state part alone.
    ElementContent content = textContent(caption, colour);
    content.hasState = true;
    // Any non-zero state counts as ticked and is stored as 1, so reading it back after passing 5
    // gives "1".
    content.state = state != 0 ? 1 : 0;
    list.SetElementContent(row, column, element, properties, content);
}

Text ControlGetElementData_Text(
    const ElementHost& list, int32_t /*kind*/, int32_t row, int32_t column, int32_t element, int32_t property)
{
    return list.GetElementContent(row, column, element, property);
}
