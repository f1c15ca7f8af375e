#pragma once

namespace zorv {

// While it exists, long work (platform/threads/LongWork.h) shows the busy
// pointer over every window of the application from the moment it starts
// until its result is installed. The application delegate holds one.
class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

} // namespace zorv
