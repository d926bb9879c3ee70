#pragma once

// What one numbered element of a grid cell or tree item is. Its look (rectangle inside the cell, font,
// alignment, skin) is shared by every row of a column; its content (text, colour, image, check state) is
// held per cell.
enum class ElementKind
{
    Text,
    Button,
    Image,
    Select,
    EditText,
};
