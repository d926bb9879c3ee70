#pragma once

#include "shell/MainWindow.h"
#include "support/screen/BackOfficeScreenFixture.h"
#include "templates/HerbTemplateLibraryWindow.h"

// The formula library and its editor on the real screen: both are closed after each test, whatever it left open.
class TemplatesScreenFixture : public BackOfficeScreenFixture
{
protected:
    void TearDown() override
    {
        if (window != nullptr && window->TemplateLibrary() != nullptr) {
            library().templateEditor.CloseWindow();
            library().CloseWindow();
        }
        BackOfficeScreenFixture::TearDown();
    }

    HerbTemplateLibraryWindow& library() { return *static_cast<HerbTemplateLibraryWindow*>(window->TemplateLibrary()); }
    HerbTemplateEditorWindow& editor() { return library().templateEditor; }
};
