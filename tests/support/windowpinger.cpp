/*
 * Plays window manager for one window and measures how long its program takes to answer pings. The
 * constructor starts a thread for the loop in run(), which sends a ping when one is due, works
 * through the X events that have arrived, publishes the send time of the oldest unanswered ping
 * and sleeps briefly. The X connection and the table of waiting pings belong to that thread; the
 * reading methods see just the atomics, so a test may call them while it runs. The destructor sets
 * the stop flag and then joins.
 */
#include "tests/support/windowpinger.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMap>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <poll.h>

namespace {

qint64 nowMs()
{
    // Both threads read this one clock, so a send time noted by the ping thread can be subtracted
    // from a reading taken by the test.
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    // A lost connection gives no reply and ends here as XCB_ATOM_NONE.
    return reply ? reply->atom : XCB_ATOM_NONE;
}

} // namespace

WindowPinger::WindowPinger(unsigned long window, int intervalMs)
{
    nowMs();
    thread_ = std::thread([this, window, intervalMs] { run(window, intervalMs); });
}

WindowPinger::~WindowPinger()
{
    // The flag must be set before the join; the loop sleeps at most 50 ms a round, so it soon sees
    // it.
    stop_ = true;
    thread_.join();
}

qint64 WindowPinger::longestStallMs() const
{
    // Read once, as the thread may store -1 between the test and the subtraction. With a longest
    // answer of 120 ms and a ping waiting since 1000, a call at 1400 gives 400.
    const qint64 oldest = oldestWaiting_;
    return std::max<qint64>(longest_, oldest < 0 ? 0 : nowMs() - oldest);
}

void WindowPinger::report(const char *what) const
{
    qInfo().noquote() << what << ":" << answered_ << "of" << sent_
                      << "window-manager pings answered, longest stall" << longestStallMs() << "ms";
}

void WindowPinger::run(unsigned long window, int intervalMs)
{
    // xcb_connect never returns null; even a failed connection has to be handed to xcb_disconnect.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    xcb_connection_t *c = connection.get();
    if (xcb_connection_has_error(c))
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // A program answers a ping to the root window for the window manager,
    // the one client that redirects the root's children. The test's X server
    // has none, so this becomes it while it pings, and maps and places the
    // windows that are asked for as they ask.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // X lets a single client select the redirect mask on a window. The checked request waits for
    // the server's verdict, so a refusal is known before the first ping.
    const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> refused(
        xcb_request_check(c,
                          xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask)),
        &std::free);
    if (refused) {
        qWarning() << "another window manager runs: the pings are not answered to this one";
        return;
    }
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");

    QMap<uint32_t, qint64> waiting; // ping number to the time it was sent
    uint32_t number = 0;
    qint64 nextPing = nowMs();
    while (!stop_) {
        if (nowMs() >= nextPing) {
            xcb_client_message_event_t event = {};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = xcb_window_t(window);
            event.type = protocols;
            event.data.data32[0] = ping;
            // The number travels in the timestamp field of the protocol, which the program sends
            // back unchanged, and so ties an answer to its ping.
            event.data.data32[1] = ++number;
            event.data.data32[2] = xcb_window_t(window);
            xcb_send_event(c, 0, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char *>(&event));
            xcb_flush(c);
            waiting.insert(number, nowMs());
            ++sent_;
            // Counted from the due time, not from now, so a late round does not shift the
            // schedule: at 100 ms, a round delayed by 350 ms is followed by quick ones that send
            // the missed pings.
            nextPing += intervalMs;
        }
        while (xcb_generic_event_t *raw = xcb_poll_for_event(c)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
            // The top bit marks events sent by another client, as ping answers are; without the
            // mask they would miss their case (161 & 0x7f is 33, a client message).
            switch (raw->response_type & 0x7f) {
            case XCB_MAP_REQUEST:
                // The redirect turns a program's map request into this event and leaves the window
                // unmapped until it is mapped here.
                xcb_map_window(c, reinterpret_cast<xcb_map_request_event_t *>(raw)->window);
                break;
            case XCB_CONFIGURE_REQUEST: {
                const auto *request = reinterpret_cast<xcb_configure_request_event_t *>(raw);
                // X expects one value per set mask bit, lowest bit first and without gaps, so the
                // order of the tests below matters. A request for x and width alone fills
                // values[0] and values[1].
                uint32_t values[7];
                int n = 0;
                const uint16_t asked = request->value_mask;
                if (asked & XCB_CONFIG_WINDOW_X)
                    values[n++] = uint32_t(request->x);
                if (asked & XCB_CONFIG_WINDOW_Y)
                    values[n++] = uint32_t(request->y);
                if (asked & XCB_CONFIG_WINDOW_WIDTH)
                    values[n++] = request->width;
                if (asked & XCB_CONFIG_WINDOW_HEIGHT)
                    values[n++] = request->height;
                if (asked & XCB_CONFIG_WINDOW_BORDER_WIDTH)
                    values[n++] = request->border_width;
                if (asked & XCB_CONFIG_WINDOW_SIBLING)
                    values[n++] = request->sibling;
                if (asked & XCB_CONFIG_WINDOW_STACK_MODE)
                    values[n++] = request->stack_mode;
                xcb_configure_window(c, request->window, asked, values);
                break;
            }
            case XCB_CLIENT_MESSAGE: {
                const auto *answer = reinterpret_cast<xcb_client_message_event_t *>(raw);
                if (answer->type != protocols || answer->data.data32[0] != ping)
                    break;
                const auto it = waiting.find(answer->data.data32[1]);
                // An answer whose number no longer waits, such as a repeated one, is not counted.
                if (it == waiting.end())
                    break;
                longest_ = std::max<qint64>(longest_, nowMs() - it.value());
                waiting.erase(it);
                ++answered_;
                break;
            }
            default:
                break;
            }
        }
        xcb_flush(c);
        // The map is sorted by ping number and numbers rise with time, so its first entry is the
        // oldest.
        oldestWaiting_ = waiting.isEmpty() ? -1 : waiting.first();
        pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
        // At least 1 ms even when a ping is overdue, at most 50 ms so that the stop flag is looked
        // at; X traffic ends the sleep early.
        const qint64 wait = std::max<qint64>(1, std::min<qint64>(nextPing - nowMs(), 50));
        poll(&fd, 1, int(wait));
    }
}
