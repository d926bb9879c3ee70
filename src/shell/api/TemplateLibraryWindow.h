#pragma once

// The prescription-template library as the main window knows it: the window owns one and opens it when the
// outpatient page asks (PageHost::OpenTemplateLibrary), without knowing its class. The program hands it over.
class TemplateLibraryWindow
{
public:
    virtual ~TemplateLibraryWindow() = default;

    // Opens the library window over the main window, modal, and returns at once; while it is open a second
    // call only brings it to the front.
    virtual void OpenLibrary() = 0;
    virtual bool IsLibraryOpen() const = 0;
};
