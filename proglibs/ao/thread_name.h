// Names the calling thread after its active object, where the platform allows it, so
// that debuggers and `top -H` show which thread is which.
#pragma once

#include <string>

namespace zib::iface::ao {
void setCurrentThreadName(const std::string& name);
}
