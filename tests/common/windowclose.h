#pragma once

#include "signalwaiter.h"

#include <QByteArray>
#include <QProcess>
#include <QVector>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

// Closes another process's windows on the test's display as a window manager
// does when the user closes one (Alt+F4, the title bar's button): it sends
// the window the WM_DELETE_WINDOW message of its protocols, and the program
// answers it as it would answer the manager. Header only: the tests that use
// it link the X library themselves.
class WindowCloser
{
public:
    WindowCloser()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_pid = atom("_NET_WM_PID");
        m_protocols = atom("WM_PROTOCOLS");
        m_delete = atom("WM_DELETE_WINDOW");
    }

    ~WindowCloser() { xcb_disconnect(m_connection); }

    WindowCloser(const WindowCloser &) = delete;
    WindowCloser &operator=(const WindowCloser &) = delete;

    bool isValid() const { return !xcb_connection_has_error(m_connection) && m_delete; }

    // The windows on screen that the process names as its own (found also
    // inside a window manager's frames).
    QVector<xcb_window_t> shownWindows(qint64 pid)
    {
        QVector<xcb_window_t> windows;
        if (!isValid())
            return windows;
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup); screen.rem;
             xcb_screen_next(&screen)) {
            collect(screen.data->root, pid, 0, windows);
        }
        return windows;
    }

    // The windows a starting process shows, once it shows one or ends;
    // what it wrote to its error channel meanwhile is added to `errors`.
    QVector<xcb_window_t> windowsShownBy(
        QProcess *process, QByteArray *errors, int timeoutMs = 60000)
    {
        QVector<xcb_window_t> shown;
        waitFor(
            [&] {
                *errors += process->readAllStandardError();
                shown = shownWindows(process->processId());
                return !shown.isEmpty() || process->state() == QProcess::NotRunning;
            },
            timeoutMs);
        return shown;
    }

    // Asks each of the process's windows on screen to close; returns how
    // many were asked.
    int closeWindows(qint64 pid)
    {
        const QVector<xcb_window_t> windows = shownWindows(pid);
        for (xcb_window_t window : windows)
            closeWindow(window);
        return windows.size();
    }

    void closeWindow(xcb_window_t window)
    {
        xcb_client_message_event_t event;
        memset(&event, 0, sizeof(event));
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = m_protocols;
        event.data.data32[0] = m_delete;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, false, window, XCB_EVENT_MASK_NO_EVENT,
            reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
    }

    // The title the program gave the window (empty when it gave none).
    QByteArray title(xcb_window_t window)
    {
        const xcb_atom_t name = atom("_NET_WM_NAME");
        const xcb_atom_t utf8 = atom("UTF8_STRING");
        if (!name || !utf8)
            return QByteArray();
        xcb_get_property_reply_t *reply = xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, false, window, name, utf8, 0, 1024), nullptr);
        QByteArray text;
        if (reply && reply->format == 8) {
            text = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                xcb_get_property_value_length(reply));
        }
        free(reply);
        return text;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(m_connection,
            xcb_intern_atom(m_connection, false, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return result;
    }

    void collect(xcb_window_t parent, qint64 pid, int depth, QVector<xcb_window_t> &windows)
    {
        xcb_query_tree_reply_t *tree
            = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, parent), nullptr);
        if (!tree)
            return;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        for (int i = 0; i < count; ++i) {
            const xcb_window_t window = children[i];
            xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            if (!viewable)
                continue;
            if (windowPid(window) == pid)
                windows.append(window);
            else if (depth < 2)
                collect(window, pid, depth + 1, windows);
        }
        free(tree);
    }

    qint64 windowPid(xcb_window_t window)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, false, window, m_pid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        qint64 pid = -1;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
            pid = *static_cast<const uint32_t *>(xcb_get_property_value(reply));
        free(reply);
        return pid;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_atom_t m_pid = XCB_ATOM_NONE;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_delete = XCB_ATOM_NONE;
};
