#pragma once

#include "platform/files/FileStamp.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <optional>
#include <string>

#include <sys/types.h>

namespace zorv::test {

// An X display of the test's own: an Xvfb server on a display number it
// finds free, with openbox managing it where the test needs a window manager.
//
//     test::XDisplay display(test::XDisplay::managed);
//     if (!display.started())
//         GTEST_SKIP() << display.whyNot();
//     client.setProcessEnvironment(display.environment());
//
// Where Xvfb (or openbox, when asked for) is not installed, started() is
// false and whyNot() names what is missing: the test skips, saying why.
// Where they are installed but the display does not come up (or its turn to
// start does not come), the test fails (the constructor records why, as a
// fatal failure: a test whose fixture holds the display runs no body) and
// skips the rest. A managed display is started once openbox has announced
// itself on it, so a window the test shows next is managed.
//
// The display ends with the object: openbox and Xvfb are sent SIGTERM and
// waited for, so Xvfb removes its socket (/tmp/.X11-unix/X<n>, and its lock
// file /tmp/.X<n>-lock where it made one) itself and a later run finds the
// number free again.
class XDisplay {
public:
    enum Manager { bare, managed };

    // How long a display waits for its turn to start while other test
    // programs start theirs: far above what a few starts take on a busy
    // machine. Past it the test fails, naming the process whose turn it is.
    static constexpr int turnWithinMs = 180000;

    explicit XDisplay(Manager manager = bare, int turnWithinMs = XDisplay::turnWithinMs);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool started() const { return why_.empty(); }
    // Why the display is not there; empty once started.
    const std::string& whyNot() const { return why_; }

    // The display's name (":<n>") and number.
    const std::string& name() const { return name_; }
    int number() const { return number_; }

    // The environment for a program shown on the display: this process's
    // with DISPLAY set to it, Qt's xcb platform (no Wayland) and a home
    // folder of the display's own, which goes with it.
    const QProcessEnvironment& environment() const { return environment_; }

    // The display going away as a server that crashes goes: Xvfb is killed
    // (SIGKILL), which leaves its socket (and lock file) behind; they are
    // removed here, while still this server's. openbox is ended after.
    void lose();
    // A server again on the display lost, bare (no window manager), as when
    // a session starts again on its number. False when it did not come up.
    bool comeBack();

private:
    std::string start(Manager manager);
    // Starts Xvfb, on the display number given or one it finds free, and
    // waits until it accepts clients; an empty number when it did not.
    QByteArray startServer(const QStringList& display);
    // Ends openbox and Xvfb, removing what a server that had to be killed left.
    void end();
    bool windowManagerRuns() const;
    std::string windowManagerFailure();
    void removeLeftovers() const;

    QString xvfb_;
    QString openbox_;
    QTemporaryDir home_;
    QProcess server_;
    QProcess manager_;
    pid_t serverPid_ = 0;
    std::optional<platform::FileStamp> socket_;
    int number_ = -1;
    std::string name_;
    QProcessEnvironment environment_;
    std::string why_;
    bool windowManagerFailed_ = false;
};

} // namespace zorv::test
