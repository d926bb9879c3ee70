/*
 * Starts the program and decides how it ends on an error. main prepares the application, gives
 * ClientApplication a window factory and a way to queue calls on the UI thread, then builds the
 * program object through its class information and hands over to OpenMainWindow. Exceptions from
 * event handlers are stopped in Application::notify, those from OpenMainWindow in main; both show
 * a message unless memory has run out.
 */
#include "app/pages.h"
#include "common/exui/MessageBox.h"
#include "core/ApplicationBase.h"
#include "core/ClientApplication.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QMetaObject>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <system_error>

namespace {

const char* const kFailureTitle = "运行时异常";

// Shows what escaped the application's code on the UI thread. An error with a code of its own is shown
// with it; anything else with the general text.
void showEscapedException(std::exception_ptr escaped)
{
    // The general text stands unless the rethrow below lands in the system_error branch.
    Text text("程序在运行时抛出了未被管理的异常");
    try {
        std::rethrow_exception(escaped);
    } catch (const std::system_error& error) {
        const std::string description = error.code().message();
        // The first call only measures, without the terminator; the second writes with room for
        // it, in the string's own closing null. Both formats have to stay the same.
        const int needed =
            std::snprintf(nullptr, 0, "俘获到异常,代码值为: %d, 描述为: %s", error.code().value(), description.c_str());
        std::string formatted(static_cast<size_t>(needed > 0 ? needed : 0), '\0');
        std::snprintf(formatted.data(),
                      formatted.size() + 1,
                      "俘获到异常,代码值为: %d, 描述为: %s",
                      error.code().value(),
                      description.c_str());
        text = Text::FromUtf8(formatted);
    } catch (...) {
    }
    MessageBox::Show(kFailureTitle, text, "确定");
}

// Catches what a handler lets escape into the event loop: Qt cannot carry an exception through it.
class Application : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::bad_alloc&) {
            // Out of memory, a message box would need memory too, so the process ends without one.
            // _Exit also skips destructors and exit handlers.
            std::_Exit(-1);
        } catch (...) {
            showEscapedException(std::current_exception());
            std::_Exit(-1);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    try {
        Application application(argc, argv);
        PrepareApplication(application);
        ClientApplication::SetEnvironment([] { return std::make_unique<MainWindow>(); },
                                          [&application](std::function<void()> call) {
                                              QMetaObject::invokeMethod(
                                                  &application, std::move(call), Qt::QueuedConnection);
                                          });

        std::unique_ptr<ObjectBase> object = ClientApplication::GetClassInfo().factory();
        auto* program = dynamic_cast<ApplicationBase*>(object.get());
        if (program == nullptr || !object->IsKindOf(ApplicationBase::GetClassInfo())) {
            ObjectBase::Delete(object.release());
            return -1;
        }
        try {
            program->OpenMainWindow();
        } catch (const std::bad_alloc&) {
            return -1;
        } catch (...) {
            showEscapedException(std::current_exception());
            return -1;
        }
        return 0;
    } catch (...) {
        // Application is already destroyed by the unwinding here, so no message can be shown.
        return -1;
    }
}
