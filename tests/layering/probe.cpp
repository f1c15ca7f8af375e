#include PROBE_HEADER
