// The update panel over the home page: a client whose version differs from the server's cannot log in; it shows
// the download of the new program in place of the log-in panels, installs it and ends, and the new program
// starts once this process is gone.
#include "common/exui/ExuiOperations.h"
#include "common/exui/MessageBox.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "shell/MainWindow.h"
#include "shell/UpdateDownload.h"
#include "shell/UpdateFailure.h"

#include <filesystem>
#include <utility>

namespace {

constexpr int32_t kProgressMaximum = 1000;

} // namespace

bool MainWindow::BeginUpdate(const Text& version, const Text& link)
{
    // A reply after a reconnect finds the download still running: it goes on, into the same file, alone.
    if (UpdateRunning()) {
        return false;
    }
    // Without a version or a link there is nothing to fetch; the log-in panels stay.
    if (version.Trimmed().IsEmpty() || link.Trimmed().IsEmpty()) {
        return false;
    }
    updatePanel.SetVisual(true);
    SetAttribute_LabelEx(updateVersionLabel, LabelEx::kText, ExuiValue(version));
    SetAttribute_LabelEx(updateStatusText, LabelEx::kText, ExuiValue(Text(UpdateDownload::kStartText)));
    updateLink = link;
    SetAttribute_ProgressBarEx(updateProgressBar, ProgressBarEx::kMaximum, ExuiValue(kProgressMaximum));
    SetAttribute_ProgressBarEx(updateProgressBar, ProgressBarEx::kPosition, ExuiValue(0));
    updateDownloadFinished = 0;

    // The previous download has ended; its thread is collected before a new one writes the same file.
    m_update.reset();
    const uint64_t generation = ++m_updateGeneration;
    UpdateDownload::Callbacks callbacks;
    callbacks.statusText = [this, generation](const Text& text) {
        PostToUi([this, generation, text] {
            if (generation == m_updateGeneration) {
                SetAttribute_LabelEx(updateStatusText, LabelEx::kText, ExuiValue(text));
            }
        });
    };
    callbacks.position = [this, generation](int position) {
        PostToUi([this, generation, position] {
            if (generation == m_updateGeneration) {
                SetAttribute_ProgressBarEx(updateProgressBar, ProgressBarEx::kPosition, ExuiValue(position));
            }
        });
    };
    callbacks.finished = [this, generation] {
        PostToUi([this, generation] {
            if (generation == m_updateGeneration) {
                finishUpdate();
            }
        });
    };
    callbacks.failed = [this, generation](const UpdateFailure& failure) {
        PostToUi([this, generation, failure] {
            if (generation == m_updateGeneration) {
                showUpdateFailure(failure);
            }
        });
    };
    std::filesystem::path folder = ProgramFolder::ToNative(ProgramFolder::Path());
    if (!folder.has_filename()) {
        folder = folder.parent_path();
    }
    m_update = std::make_unique<UpdateDownload>(std::move(folder), std::move(callbacks), m_updateLauncher);
    if (const std::optional<UpdateFailure> refused = m_update->Start(version, updateLink)) {
        // Told after the reply's handler has returned: a box open inside the handler would hold back every
        // later event of the connection, its close included, for as long as the box stays open.
        PostToUi([this, generation, failure = *refused] {
            if (generation == m_updateGeneration) {
                showUpdateFailure(failure);
            }
        });
    }
    return true;
}

void MainWindow::CancelUpdate()
{
    if (m_update) {
        m_update->Cancel();
    }
}

bool MainWindow::UpdateRunning() const
{
    return m_update && m_update->IsRunning();
}

void MainWindow::SetUpdateLauncherForTesting(UpdateInstaller::Launcher launcher)
{
    m_updateLauncher = std::move(launcher);
}

// The log-in panels stay hidden: this version cannot log in. The panel keeps the reason, and the next
// version reply, after a reconnect, tries again from where the download stopped.
void MainWindow::showUpdateFailure(const UpdateFailure& failure)
{
    SetAttribute_LabelEx(updateStatusText, LabelEx::kText, ExuiValue(failure.message));
    MessageBox::Show(Text("下载提示"), failure.message, Text("确定"));
}

// The new program is installed and waits for this process to end before it starts: the window goes, and
// with it the program.
void MainWindow::finishUpdate()
{
    updateDownloadFinished = 1;
    ControlDestroy(mainWindowBox);
}
