#pragma once

#include <string>
#include <vector>

// The null-ended array of C strings that posix_spawn takes (arguments, environment), pointing into `texts`, which
// must outlive it.
inline std::vector<char*> SpawnArguments(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}
