#pragma once

#include "common/Text.h"

#include <vector>

// An ordered list of texts: split results, row caches, HTTP header lines.
class TextArray : public std::vector<Text>
{
public:
    using std::vector<Text>::vector;
};
