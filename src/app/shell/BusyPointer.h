#pragma once

namespace zorv {

// While it exists, long work (platform/threads/LongWork.h) shows the busy
// pointer over every window of the application from the moment it starts
// until its result is installed. The application delegate holds one. The
// busy pointer it shows goes with it, though the work's end has not been
// told yet.
class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    bool shown_ = false;
};

} // namespace zorv
