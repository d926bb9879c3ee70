/*
 * Sets up a small desktop on an X display: a panel along the foot of the screen, and openbox as
 * the window manager. The constructor does it in a fixed order on one connection, first the panel,
 * then openbox, then a probe window that openbox must answer, and sets m_running once all of that
 * has worked. Both waits go through waitUntil, which also notices when openbox or the display goes
 * away. A failed start leaves its reason in m_error and is cleared away by stop.
 */
#include "support/screen/ScreenDesktop.h"

#include "support/screen/SpawnArguments.h"
#include "support/screen/XcbProperties.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace {

// Each wait has this long for itself, and a start makes two of them, so it can take up to about 40
// s to give up.
constexpr int kStartTimeoutMs = 20000;

// At most the last 400 bytes: a log of 1000 gives the bytes from 600 on. A log that cannot be
// opened gives an empty text.
std::string tail(const std::filesystem::path& log)
{
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    return all.size() > 400 ? all.substr(all.size() - 400) : all;
}

} // namespace

ScreenDesktop::ScreenDesktop(const std::string& display)
{
    int screenNumber = 0;
    m_connection = xcb_connect(display.c_str(), &screenNumber);
    // xcb_connect gives a connection object even when it fails, and that one has to be
    // disconnected too; m_connection keeps it for stop, which the destructor calls.
    if (xcb_connection_has_error(m_connection) != 0) {
        m_error = "cannot connect to the display " + display;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&screens);
    }
    m_root = screens.data->root;
    m_width = screens.data->width_in_pixels;
    m_height = screens.data->height_in_pixels;
    // What the window manager and the panel change on the root window wakes the waits below.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &events);
    xcb_flush(m_connection);
    // The panel is on the screen before the window manager starts, which takes it over with the windows it finds.
    showPanel();
    if (!startWindowManager(display) || !windowManagerListens()) {
        stop();
        return;
    }
    // Nothing more is read from this connection: it asks for no events any more.
    const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &none);
    xcb_flush(m_connection);
    m_running = true;
}

ScreenDesktop::~ScreenDesktop()
{
    stop();
}

bool ScreenDesktop::startWindowManager(const std::string& display)
{
    // Openbox as Debian installs it, with its own default settings: a home of its own keeps a person's settings
    // and its cache out of the tests.
    std::string pattern = (std::filesystem::temp_directory_path() / "vantiro-desktop-XXXXXX").string();
    // Writes the real name over the X's in pattern. m_home is set from it after that, so when this
    // fails it stays empty and stop has no folder to remove.
    if (::mkdtemp(pattern.data()) == nullptr) {
        m_error = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    m_home = pattern;
    const std::filesystem::path log = m_home / "openbox.log";
    std::vector<std::string> environment;
    // Copies the environment without the four variables set below, so that each of them stands in
    // it once.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view line(*entry);
        if (line.starts_with("DISPLAY=") || line.starts_with("XDG_CONFIG_HOME=") || line.starts_with("XDG_CACHE_HOME=")
            || line.starts_with("XDG_DATA_HOME=")) {
            continue;
        }
        environment.emplace_back(line);
    }
    environment.push_back("DISPLAY=" + display);
    environment.push_back("XDG_CONFIG_HOME=" + (m_home / "config").string());
    environment.push_back("XDG_CACHE_HOME=" + (m_home / "cache").string());
    environment.push_back("XDG_DATA_HOME=" + (m_home / "data").string());
    std::vector<char*> envp = SpawnArguments(environment);
    std::vector<std::string> args = {"openbox", "--sm-disable"};
    std::vector<char*> argv = SpawnArguments(args);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in the order they were added, so standard error follows standard output into
    // the log, whose tail is quoted on failure.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int spawned = ::posix_spawnp(&m_windowManager, "openbox", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number instead of setting errno. The process id has no
    // defined value then, so it goes back to -1 and stop signals nothing.
    if (spawned != 0) {
        m_windowManager = -1;
        m_error =
            std::string("openbox could not be started (is the openbox package installed?): ") + std::strerror(spawned);
        return false;
    }
    // This descriptor becomes readable when the process ends, so waitUntil can sleep on it and on
    // the display at once. Where the call fails it is -1, and waitUntil polls the display alone.
    m_windowManagerEnds = static_cast<int>(::syscall(SYS_pidfd_open, m_windowManager, 0));
    // The window manager has taken the screen once it names itself on the root window and has taken over the
    // panel: the work area ends above it.
    const xcb_atom_t check = InternAtom(m_connection, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t workArea = InternAtom(m_connection, "_NET_WORKAREA");
    // On a screen of 1920 by 1080 with a panel of 40, the area must read 0, 0, 1920, 1040. The
    // property holds four values per desktop, and the first desktop's are compared.
    const bool taken = waitUntil(
        [&] {
            const std::vector<uint32_t> area = Cardinals(m_connection, m_root, workArea);
            return !Cardinals(m_connection, m_root, check).empty() && area.size() >= 4 && area[0] == 0 && area[1] == 0
                   && area[2] == static_cast<uint32_t>(m_width)
                   && area[3] == static_cast<uint32_t>(m_height - kPanelHeight);
        },
        "openbox to take the screen and leave the panel out of the work area");
    if (!taken) {
        m_error += " (openbox said: " + tail(log) + ")";
    }
    return taken;
}

bool ScreenDesktop::windowManagerListens()
{
    // A window that is never shown asks for the frame the window manager would give it: the answer comes from the
    // window manager's event loop, so once it is there, the windows of the tests will be managed too.
    const xcb_window_t probe = xcb_generate_id(m_connection);
    // Events are asked for on the probe itself: the root window's mask does not cover it, and the
    // answer is a property set on it, which must wake waitUntil.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection,
                      XCB_COPY_FROM_PARENT,
                      probe,
                      m_root,
                      0,
                      0,
                      1,
                      1,
                      0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK,
                      &events);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = probe;
    request.type = InternAtom(m_connection, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(m_connection,
                   0,
                   m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(m_connection);
    const xcb_atom_t extents = InternAtom(m_connection, "_NET_FRAME_EXTENTS");
    const bool answered =
        waitUntil([&] { return Cardinals(m_connection, probe, extents).size() == 4; }, "openbox to answer a window");
    xcb_destroy_window(m_connection, probe);
    xcb_flush(m_connection);
    return answered;
}

void ScreenDesktop::showPanel()
{
    const xcb_window_t panel = xcb_generate_id(m_connection);
    const uint32_t background = 0x2B2F36;
    xcb_create_window(m_connection,
                      XCB_COPY_FROM_PARENT,
                      panel,
                      m_root,
                      0,
                      static_cast<int16_t>(m_height - kPanelHeight),
                      static_cast<uint16_t>(m_width),
                      kPanelHeight,
                      0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL,
                      &background);
    const char name[] = "panel";
    xcb_change_property(
        m_connection, XCB_PROP_MODE_REPLACE, panel, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof name - 1, name);
    const xcb_atom_t dock = InternAtom(m_connection, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(m_connection,
                        XCB_PROP_MODE_REPLACE,
                        panel,
                        InternAtom(m_connection, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM,
                        32,
                        1,
                        &dock);
    // Left, right, top, bottom, then the start and end of each edge's band: 40 pixels along the whole foot.
    const uint32_t strut[12] = {0, 0, 0, kPanelHeight, 0, 0, 0, 0, 0, 0, 0, static_cast<uint32_t>(m_width - 1)};
    xcb_change_property(m_connection,
                        XCB_PROP_MODE_REPLACE,
                        panel,
                        InternAtom(m_connection, "_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL,
                        32,
                        12,
                        strut);
    // The older form of the property takes the first four numbers of the same array: 0, 0, 0 and
    // the panel's height.
    xcb_change_property(m_connection,
                        XCB_PROP_MODE_REPLACE,
                        panel,
                        InternAtom(m_connection, "_NET_WM_STRUT"),
                        XCB_ATOM_CARDINAL,
                        32,
                        4,
                        strut);
    // Mapped last, so that the window manager finds the type and the struts already there.
    xcb_map_window(m_connection, panel);
    xcb_flush(m_connection);
}

// The condition is tested after the waiting events have been read, so a change that comes later
// leaves an event that ends the sleep. Each pass tests it before looking at the time, so a change
// right at the deadline still counts.
template <class Done> bool ScreenDesktop::waitUntil(const Done& done, const char* what)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            std::free(event);
        }
        if (done()) {
            return true;
        }
        int status = 0;
        // WNOHANG gives 0 while openbox runs. Its id here means that it has ended and been
        // collected, so the id is given up: stop must not signal a number the system may use
        // again.
        if (::waitpid(m_windowManager, &status, WNOHANG) == m_windowManager) {
            m_windowManager = -1;
            m_error = std::string("openbox ended while waiting for ") + what;
            return false;
        }
        if (xcb_connection_has_error(m_connection) != 0) {
            m_error = std::string("the display went away while waiting for ") + what;
            return false;
        }
        // An event read along with a reply is already queued: look again before waiting on the socket.
        if (xcb_generic_event_t* queued = xcb_poll_for_queued_event(m_connection)) {
            std::free(queued);
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            m_error = std::string("timed out waiting for ") + what;
            return false;
        }
        // Woken by the next property change on the root window, or by the window manager's end.
        pollfd ready[2] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0}, {m_windowManagerEnds, POLLIN, 0}};
        const int polled = ::poll(ready, m_windowManagerEnds >= 0 ? 2 : 1, static_cast<int>(left));
        if (polled < 0 && errno != EINTR) {
            m_error = std::string("poll: ") + std::strerror(errno);
            return false;
        }
    }
}

// Runs twice when the start fails, from the constructor and from the destructor, so each part is
// marked as gone once it has been ended.
void ScreenDesktop::stop()
{
    // The test for above 0 matters, as kill with -1 would signal every process this user may
    // signal.
    if (m_windowManager > 0) {
        ::kill(m_windowManager, SIGTERM);
        int status = 0;
        // Waits until openbox has really ended, going on after an interrupted wait, because its
        // log and cache lie in the home removed below.
        while (::waitpid(m_windowManager, &status, 0) < 0 && errno == EINTR) {
        }
        m_windowManager = -1;
    }
    if (m_windowManagerEnds >= 0) {
        ::close(m_windowManagerEnds);
        m_windowManagerEnds = -1;
    }
    if (m_connection != nullptr) {
        // The panel goes with the connection that made it.
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
    if (!m_home.empty()) {
        std::error_code ignored;
        // With an error code, a folder that cannot be removed is passed over instead of throwing
        // out of the destructor.
        std::filesystem::remove_all(m_home, ignored);
        m_home.clear();
    }
    m_running = false;
}
