/*
 * Clears the process's dumpable attribute with a single prctl call.
 */
#include "imaging/process_privacy.h"

#include <sys/prctl.h>

namespace vextora {

void makeProcessPrivate() { prctl(PR_SET_DUMPABLE, 0); }

} // namespace vextora
