#pragma once
// The start-up benchmark's measure of start-up: the processor time (user
// and system) a process has used by the time its first window has been
// painted the first time. Once that paint is over, the time is written to
// Path in microseconds, as one line. Nothing is written when Path is empty.
// Works in any program with a Qt application object, the program's test
// build and a bare Qt window alike, so both are measured at the same point.
#include <string>

void WatchFirstPaint(const std::string &Path);
