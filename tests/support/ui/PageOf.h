#pragma once

#include "shell/MainWindow.h"
#include "shell/api/Page.h"

#include <gtest/gtest.h>
#include <memory>

// The window's page of type P; the test fails (and aborts) when the window has none.
template <class P> P& PageOf(const MainWindow& window)
{
    for (const std::unique_ptr<Page>& page : window.Pages()) {
        if (auto* typed = dynamic_cast<P*>(page.get())) {
            return *typed;
        }
    }
    ADD_FAILURE() << "the window has no such page";
    std::abort();
}
