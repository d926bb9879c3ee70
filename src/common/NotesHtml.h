#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Reduces a web page to what a page of notes needs, so that whatever a server sends is laid out quickly and
// safely: headings, paragraphs, line breaks, lists (nested a few levels at most), bold and italic text and
// http(s) links. Everything else goes: tables, images, forms, styles and scripts (with their content), every
// attribute but a link's address. Text is kept, re-escaped. Only the first kMaxInputBytes of the page are
// read, and the number of blocks is bounded, so that the result is small whatever the page holds.
class NotesHtml
{
public:
    static constexpr size_t kMaxInputBytes = 64 * 1024;
    static constexpr size_t kMaxListDepth = 3;
    static constexpr size_t kMaxInlineDepth = 4;
    // Paragraphs, headings, list items and line breaks; past this the text runs on in the last block.
    static constexpr size_t kMaxBlocks = 2000;

    // UTF-8 in, UTF-8 HTML out (a fragment without html or body); invalid UTF-8 is replaced.
    static std::string Reduce(std::string_view html);
};
