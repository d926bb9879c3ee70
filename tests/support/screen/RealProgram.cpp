/*
 * Runs the built executable as a separate process in a folder of its own and observes it from
 * outside, through the X server, the process table and its log. Start must succeed before the
 * window queries, because it sets the connection, the root window and the process id they rely on.
 * Windows are matched to the process by their _NET_WM_PID property, and Answers uses the window
 * manager's ping protocol to learn whether the event loop still turns. Ended reaps the child and
 * keeps its status, which the destructor consults before killing anything.
 */
#include "support/screen/RealProgram.h"

#include "support/screen/SpawnArguments.h"
#include "support/screen/XcbProperties.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace {

// The windows a person could see: those the window manager manages, else (no window manager) the root's children.
std::vector<uint32_t> topLevelWindows(xcb_connection_t* connection, xcb_window_t root)
{
    // The root's children are appended even when the client list has entries, so one window can
    // come twice; shownWindows drops the repeat.
    std::vector<uint32_t> windows = Cardinals(connection, root, InternAtom(connection, "_NET_CLIENT_LIST"));
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (tree != nullptr) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        // The children lie inside the reply's memory, so they are copied before it is freed.
        windows.insert(windows.end(), children, children + xcb_query_tree_children_length(tree));
    }
    std::free(tree);
    return windows;
}

} // namespace

std::filesystem::path RealProgram::BuiltProgram()
{
    return VANTIRO_PROGRAM;
}

RealProgram::RealProgram(std::filesystem::path folder)
    : m_folder(std::move(folder))
{}

RealProgram::~RealProgram()
{
    // An empty m_status means the child has not been reaped, so its id still belongs to it. Once
    // reaped, the system may give the id to another process, which must not be killed. The waitpid
    // after the kill leaves no zombie.
    if (m_pid > 0 && !m_status) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_connection != nullptr) {
        xcb_disconnect(m_connection);
    }
}

bool RealProgram::Start()
{
    const char* display = std::getenv("DISPLAY");
    int screenNumber = 0;
    m_connection = xcb_connect(display, &screenNumber);
    // xcb_connect returns a connection object even on failure, so the error has to be asked for;
    // the destructor disconnects that object too.
    if (xcb_connection_has_error(m_connection) != 0) {
        m_error = "cannot connect to the display";
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // xcb_connect takes the screen number from the display name: ":0.1" gives 1, and the iterator
    // moves on once from screen 0.
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&screens);
    }
    m_root = screens.data->root;
    // A window's answer to a ping goes to the root window, for those who listen to its structure (Qt sends it
    // with the mask of the root's own structure, the window manager's with its children's).
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &events);
    xcb_flush(m_connection);

    // The program folder is the executable's own folder: a hard link where the file system allows it, else a copy.
    const std::filesystem::path program = m_folder / "vantiro";
    std::error_code error;
    // Fails when the name is already taken, as does the copy below, so a folder serves one start.
    std::filesystem::create_hard_link(BuiltProgram(), program, error);
    if (error) {
        std::filesystem::copy_file(BuiltProgram(), program, error);
    }
    // `error` holds the result of the last attempt: a link refused across file systems followed by
    // a successful copy leaves it clear.
    if (error) {
        m_error = "cannot put the program in its folder: " + error.message();
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (m_folder / "program.log").string();
    // Standard output and error open the log separately, each with its own offset; O_APPEND puts
    // every write at the end, so neither overwrites the other.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<std::string> arguments = {program.string()};
    std::vector<char*> argv = SpawnArguments(arguments);
    const int spawned = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // posix_spawn returns its error number instead of setting errno. The id becomes -1 so that
        // the `> 0` checks skip it, since kill with -1 would address every process the user may
        // signal.
        m_pid = -1;
        m_error = std::string("posix_spawn: ") + std::strerror(spawned);
        return false;
    }
    return true;
}

std::optional<int> RealProgram::Ended()
{
    if (!m_status && m_pid > 0) {
        int status = 0;
        // WNOHANG makes waitpid return 0 while the child runs. A child can be reaped only once,
        // hence the stored status. It is the raw wait status, to be read with WIFEXITED and its
        // kin: on Linux exit code 3 is stored as 768.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_status = status;
        }
    }
    return m_status;
}

int64_t RealProgram::PeakMemory() const
{
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            // Skips the six characters of "VmHWM:"; strtoll passes the blanks and stops before the
            // unit. The kernel counts in kB, so "VmHWM: 51200 kB" gives 52428800 bytes. A process
            // already reaped has no such entry and yields 0, so ask while it runs.
            return std::strtoll(line.c_str() + 6, nullptr, 10) * 1024;
        }
    }
    return 0;
}

std::vector<RealProgram::Shown> RealProgram::shownWindows()
{
    const xcb_atom_t pidAtom = InternAtom(m_connection, "_NET_WM_PID");
    std::vector<Shown> shown;
    for (const uint32_t window : topLevelWindows(m_connection, m_root)) {
        const std::vector<uint32_t> pid = Cardinals(m_connection, window, pidAtom);
        if (pid.empty() || static_cast<pid_t>(pid[0]) != m_pid) {
            continue;
        }
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        // A window can vanish between the listing and these requests, which leaves a null reply;
        // such a window is passed over. Viewable also requires its ancestors to be mapped.
        const bool viewable =
            attributes != nullptr && geometry != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        const bool known = std::any_of(shown.begin(), shown.end(), [&](const Shown& s) { return s.window == window; });
        if (viewable && !known) {
            shown.push_back({window, geometry->width, geometry->height});
        }
        std::free(attributes);
        std::free(geometry);
    }
    return shown;
}

uint32_t RealProgram::Window()
{
    for (const Shown& s : shownWindows()) {
        // The size floor passes over tiny helper windows; 0, which is no valid window id, means
        // none is large enough yet.
        if (s.width >= 100 && s.height >= 100) {
            return s.window;
        }
    }
    return 0;
}

std::vector<std::string> RealProgram::WindowTitles()
{
    const xcb_atom_t name = InternAtom(m_connection, "_NET_WM_NAME");
    std::vector<std::string> titles;
    for (const Shown& s : shownWindows()) {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, s.window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                   nullptr);
        titles.emplace_back(reply != nullptr ? std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                                                           static_cast<size_t>(xcb_get_property_value_length(reply)))
                                             : std::string());
        std::free(reply);
    }
    return titles;
}

// Blocks the caller for up to `within`. A program that is busy or hung does not handle the
// message, so its silence gives false, as does a broken connection.
bool RealProgram::Answers(uint32_t window, std::chrono::milliseconds within)
{
    const xcb_atom_t protocols = InternAtom(m_connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = InternAtom(m_connection, "_NET_WM_PING");
    // The ping's time stamp tells this ping's answer from an earlier one's.
    const uint32_t stamp = ++m_pings;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = ping;
    message.data.data32[1] = stamp;
    message.data.data32[2] = window;
    // With an empty event mask the server delivers the message to the client that created the
    // window, here the program itself.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(m_connection);
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        // The queue is emptied before waiting on the socket, because xcb may already have read
        // events into memory and poll would not report those. Events that don't match are
        // discarded.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            bool answered = false;
            // The top bit marks an event sent by another client: 161 masked with 0x7F gives 33,
            // the client message type.
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                const auto* reply = reinterpret_cast<const xcb_client_message_event_t*>(event);
                answered = reply->type == protocols && reply->data.data32[0] == ping && reply->data.data32[1] == stamp
                           && reply->data.data32[2] == window;
            }
            std::free(event);
            if (answered) {
                return true;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(m_connection) != 0) {
            return false;
        }
        // Sleeps until data comes or the remaining time is over. An early wake-up does no harm, as
        // the loop looks again and recomputes what is left.
        pollfd ready{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(left.count()));
    }
}

// Reads what has been written so far, so it can be called while the program runs; with no log file
// the result is empty.
std::string RealProgram::Log() const
{
    std::ifstream in(m_folder / "program.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
