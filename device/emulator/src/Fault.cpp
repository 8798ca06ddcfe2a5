/*
 * A fault matches a request while its count is nonzero and its module and address match or are
 * kAny; page-confirmation faults match page writes only.
 */
#include "krx520_emulator/Fault.h"

#include "krx520_emulator/RegisterMap.h"

namespace krx520_emulator {

bool Fault::matches(const Frame& request) const {
  if (remaining == 0) return false;
  if (module != kAny && module != request.module) return false;
  if (address != kAny && address != request.address) return false;
  if (isPageConfirmationFault())
    return request.module == kPageModule && request.direction != Frame::kRead;
  return true;
}

}  // namespace krx520_emulator
