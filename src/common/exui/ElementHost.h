#pragma once

#include "common/ByteBuffer.h"
#include "common/Text.h"
#include "common/exui/ElementKind.h"

#include <cstdint>
#include <memory>

class QImage;
struct ElementData;
struct ElementStyle;

// The look of one element as the kit's calls give it: kind, rectangle inside the cell, font descriptor bin
// (empty: the list's font), skin package (a button's picture), alignment code and text style.
struct ElementLook
{
    ElementKind kind = ElementKind::Text;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    ByteBuffer font;
    ByteBuffer skin;
    int32_t align = 0;
    int32_t style = 0;
};

// What one write gives of an element's content; the property mask picks which of the given parts apply.
struct ElementContent
{
    bool hasText = false;
    Text text;
    bool hasColour = false;
    uint32_t colour = 0;
    bool hasImage = false;
    ByteBuffer image;
    // A picture decoded already (off the UI thread); when set it is shown instead of decoding `image`.
    std::shared_ptr<const QImage> picture;
    bool hasState = false;
    int32_t state = 0;
};

// Property masks of the element calls: 0 writes every part the call gives; otherwise the sum of the parts.
// Reads take one part.
namespace ElementProperty {
constexpr int32_t kAll = 0;
constexpr int32_t kText = 4;
constexpr int32_t kColour = 8;
constexpr int32_t kState = 16;
constexpr int32_t kImage = 32;
} // namespace ElementProperty

// The cell kind the element calls name first; lists take any value (a tree's items are its only cells).
constexpr int32_t kCellElement = 2;

// A control whose cells (a grid's) or items (a tree's) hold numbered elements. A tree ignores the column.
class ElementHost
{
public:
    virtual ~ElementHost();

    // Inserts `count` elements into the column's template before `position` (-1: after the last); gives
    // the first new index, -1 when nothing was inserted.
    virtual int32_t InsertElements(int32_t column, int32_t position, int32_t count) = 0;
    virtual void SetElementLook(int32_t column, int32_t element, const ElementLook& look) = 0;
    virtual void SetElementContent(
        int32_t row, int32_t column, int32_t element, int32_t properties, const ElementContent& content) = 0;
    // One part of an element's content as text: the text (kText), the colour or check state in decimal.
    virtual Text GetElementContent(int32_t row, int32_t column, int32_t element, int32_t property) const = 0;

protected:
    static void applyLook(ElementStyle& style, const ElementLook& look);
    static void applyContent(ElementData& data, int32_t properties, const ElementContent& content);
    static Text readContent(const ElementData* data, int32_t property);
};

// The kit's element calls, under the kit's names.
int32_t ControlInsertElement(ElementHost& list, int32_t column, int32_t position, int32_t count);
void ControlSetElementAttribute_Text(ElementHost& list,
                                     int32_t column,
                                     int32_t element,
                                     int32_t left,
                                     int32_t top,
                                     int32_t width,
                                     int32_t height,
                                     const ByteBuffer& font,
                                     int32_t align,
                                     int32_t style = 0);
void ControlSetElementAttribute_Button(ElementHost& list,
                                       int32_t column,
                                       int32_t element,
                                       int32_t left,
                                       int32_t top,
                                       int32_t width,
                                       int32_t height,
                                       const ByteBuffer& skin,
                                       const ByteBuffer& font,
                                       int32_t align = 4);
void ControlSetElementAttribute_Imsge(
    ElementHost& list, int32_t column, int32_t element, int32_t left, int32_t top, int32_t width, int32_t height);
void ControlSetElementAttribute_Select(ElementHost& list,
                                       int32_t column,
                                       int32_t element,
                                       int32_t left,
                                       int32_t top,
                                       int32_t width,
                                       int32_t height,
                                       const ByteBuffer& font,
                                       int32_t align = 1);
// (list, cell kind, row, column, element, properties, two values of the kit, text, colour ARGB).
void ControlSetElementData_Text(ElementHost& list,
                                int32_t kind,
                                int32_t row,
                                int32_t column,
                                int32_t element,
                                int32_t properties,
                                int32_t value1,
                                int32_t value2,
                                const Text& text,
                                uint32_t colour);
void ControlSetElementData_EditText(ElementHost& list,
                                    int32_t kind,
                                    int32_t row,
                                    int32_t column,
                                    int32_t element,
                                    int32_t properties,
                                    int32_t value1,
                                    int32_t value2,
                                    const Text& text,
                                    uint32_t colour);
void ControlSetElementData_Button(ElementHost& list,
                                  int32_t kind,
                                  int32_t row,
                                  int32_t column,
                                  int32_t element,
                                  int32_t properties,
                                  int32_t value1,
                                  int32_t value2,
                                  const Text& caption,
                                  uint32_t colour);
// The image as the bytes of its file (empty: no image).
void ControlSetElementData_Imsge(ElementHost& list,
                                 int32_t kind,
                                 int32_t row,
                                 int32_t column,
                                 int32_t element,
                                 int32_t properties,
                                 const ByteBuffer& image);
// A picture decoded already, shared as it is (null: no image); nothing is decoded on the caller's thread.
void ControlSetElementData_Picture(ElementHost& list,
                                   int32_t kind,
                                   int32_t row,
                                   int32_t column,
                                   int32_t element,
                                   std::shared_ptr<const QImage> picture);
// A check element's state (1 checked, 0 not), caption and caption colour.
void ControlSetElementData_Select(ElementHost& list,
                                  int32_t kind,
                                  int32_t row,
                                  int32_t column,
                                  int32_t element,
                                  int32_t properties,
                                  int32_t state,
                                  const Text& caption,
                                  uint32_t colour);
// (list, cell kind, row, column, element, 4): the element's text; property 16 gives a check state.
Text ControlGetElementData_Text(const ElementHost& list,
                                int32_t kind,
                                int32_t row,
                                int32_t column,
                                int32_t element,
                                int32_t property = ElementProperty::kText);
