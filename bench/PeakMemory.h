#pragma once

namespace ortalvin {

// The process's peak resident memory so far (VmHWM) in KiB; -1 where
// /proc/self/status does not tell it.
long peakResidentKiB();

} // namespace ortalvin
